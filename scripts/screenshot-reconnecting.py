#!/usr/bin/env python3
# Usage: scripts/screenshot-reconnecting.py BUILD_DIR OUT.png (e.g. build/asan docs/images/match-reconnecting.png)
# Takes the README picture of the reconnect window: a windowed game in a match against bots
# on a real vornelle-server; the server goes away mid-match, so the game tries to rejoin.
import json, os, re, subprocess, sys, tempfile, time
build, out = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp()
server = subprocess.Popen([f"{build}/services/vornelle-server", "--listen", "127.0.0.1:0",
                           "--data-dir", f"{work}/server"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
url = None
for line in server.stdout:
    m = re.search(r"serving on http://(127\.0\.0\.1:\d+)", line)
    if m:
        url = "ws://" + m.group(1)
        break
env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
game = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", f"{build}/src/app/vornelle",
                         "--automation", "--virtual-time", "--software", "--seed", "5",
                         "--profile-dir", f"{work}/profile", "--server", url],
                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
def send(cmd):
    game.stdin.write(cmd + "\n"); game.stdin.flush()
    return json.loads(game.stdout.readline())
def wait(cond, tries=20):
    for _ in range(tries):
        if send(f"until {cond} 600").get("ok") and send(f"until {cond} 0").get("ok"):
            return True
    return False
send("click //guestLoginButton"); wait("scene MenuScene")
send("advance 1")
send("click //VsComputerMenuButton")
send("click //vsComputerCanvas/Window/PlayButton")
assert wait("scene GameScene"), send("log 30")
send("advance 3")
for _ in range(3):
    send("click Canvas/Dice0"); send("advance 0.7")
    for i in range(4):
        if send(f"click Canvas/Board/Pawns/Pawn0_{i}").get("ok"): break
    send("advance 2")
server.terminate(); server.wait()
send("advance 0.3")
for _ in range(50):
    if send("until active //ReconnectWindow/window 0.1").get("ok"): break
send("advance 0.5")

print(send(f"screenshot {out}"))
send("quit"); game.wait()
import shutil; shutil.rmtree(work, ignore_errors=True)
