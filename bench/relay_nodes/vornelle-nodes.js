// Relay benchmark adapter for several vornelle-server nodes on one Redis. Clients connect to
// the nodes in turn (VORNELLE_NODE_URLS, comma-separated ws://HOST:PORT/realtime addresses);
// the four clients of a room make or join it by its name, and a client whose room lives on
// another node, or whose node sends it to a less loaded one to make the room, follows the
// service's moveTo there (a new connection, the same user, the ticket on its request), as
// the game's client does. Events then stay on the room's node.
//
// Tokens are minted as the servers check them, from the nodes' shared secret in
// VORNELLE_DATA_DIR/server.secret.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import WebSocket from 'ws';

export const name = 'vornelle-nodes';

const APP_ID = 'relaybench';
const APP_VERSION = '1';
const MAX_PLAYERS = 4;
const JOIN_ATTEMPTS = 4;
const STEP_TIMEOUT_MS = 15000;

const nodes = (process.env.VORNELLE_NODE_URLS || '').split(',').filter(Boolean);
if (nodes.length === 0) throw new Error('VORNELLE_NODE_URLS names no node');
for (const u of nodes) {
  const host = new URL(u).hostname;
  if (host !== '127.0.0.1' && host !== 'localhost' && host !== '[::1]') throw new Error(`not loopback: ${u}`);
}

let tokenKey = null;
function mintToken(userId) {
  if (!tokenKey) {
    const secret = fs.readFileSync(path.join(process.env.VORNELLE_DATA_DIR, 'server.secret'));
    tokenKey = crypto.createHmac('sha256', secret).update('realtime').digest();
  }
  const expiresAt = Math.floor(Date.now() / 1000) + 3600;
  const body = 'v1.' + Buffer.from(`${userId}\n${APP_ID}\n${expiresAt}`).toString('base64url');
  return `${body}.${crypto.createHmac('sha256', tokenKey).update(body).digest('base64url')}`;
}

let nextClient = 0;
export let moves = 0;
process.on('exit', () => { if (moves) console.error(`[vornelle-nodes pid ${process.pid}] moves followed: ${moves}`); });

export async function createClient() {
  const userId = `n${process.pid}-${nextClient}`;
  let url = nodes[nextClient++ % nodes.length];
  let ws = null;
  let messageCb = null;
  let closeCb = null;
  let closing = false;
  let waiter = null;

  function expect(types, send) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => { waiter = null; reject(new Error(`timeout waiting for ${types.join('|')}`)); }, STEP_TIMEOUT_MS);
      waiter = { types: new Set(types), resolve, reject, timer };
      ws.send(send);
    });
  }
  function onReport(msg) {
    if (msg.type === 'event') {
      if (typeof msg.content !== 'string' || !messageCb) return;
      const c = msg.content, b = c.lastIndexOf('|'), a = c.lastIndexOf('|', b - 1);
      if (a >= 0) messageCb({ code: msg.code, content: c.slice(0, a), f: Number(c.slice(a + 1, b)), t: Number(c.slice(b + 1)) });
      return;
    }
    if (waiter && (waiter.types.has(msg.type) || msg.type === 'error')) {
      const w = waiter; waiter = null; clearTimeout(w.timer);
      if (msg.type === 'error') w.reject(new Error(`error ${msg.error && msg.error.code}`));
      else w.resolve(msg);
    }
  }
  function open() {
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(url, { perMessageDeflate: false, handshakeTimeout: STEP_TIMEOUT_MS });
      socket.once('open', () => {
        ws = socket;
        const auth = JSON.stringify({ type: 'authenticate', userId, token: mintToken(userId), appId: APP_ID, appVersion: APP_VERSION });
        expect(['connectedToMaster'], auth).then(() => resolve(), reject);
      });
      socket.on('error', (e) => reject(e));
      socket.on('message', (data) => {
        if (socket !== ws) return;
        for (const line of data.toString().split('\n')) {
          if (!line) continue;
          let msg; try { msg = JSON.parse(line); } catch { msg = null; }
          if (msg) onReport(msg);
        }
      });
      socket.on('close', (code) => {
        if (socket !== ws) return;
        if (waiter) { clearTimeout(waiter.timer); waiter.reject(new Error(`closed ${code}`)); waiter = null; }
        if (!closing && closeCb) closeCb(code);
      });
    });
  }

  return {
    connect: open,
    async joinRoom(roomKey) {
      for (let i = 0; i < JOIN_ATTEMPTS; i++) {
        const op = i % 2 === 0
          ? JSON.stringify({ type: 'createRoom', name: roomKey, maxPlayers: MAX_PLAYERS })
          : JSON.stringify({ type: 'joinRoom', name: roomKey });
        let r = await expect(['joinedRoom', 'operationFailed', 'moveTo'], op);
        if (r.type === 'moveTo') {
          const old = ws;
          url = `${r.url}/realtime`;
          await open();
          old.terminate();
          moves++;
          // A room to be made there is asked for again, a room to join is joined, with the ticket.
          const again = r.operation === 'createRoom'
            ? { type: 'createRoom', name: roomKey, maxPlayers: MAX_PLAYERS, ticket: r.ticket }
            : { type: 'joinRoom', name: r.name, ticket: r.ticket };
          r = await expect(['joinedRoom', 'operationFailed'], JSON.stringify(again));
        }
        if (r.type === 'joinedRoom') return { room: r.room.name, actor: r.actor };
        const code = r.error && r.error.code;
        if (code !== 'name_taken' && code !== 'room_not_found') throw new Error(`join refused: ${r.operation} ${code}`);
      }
      throw new Error(`join of ${roomKey} did not settle after ${JOIN_ATTEMPTS} attempts`);
    },
    sendToOthers(p) {
      ws.send(JSON.stringify({ type: 'raiseEvent', code: p.code, content: `${p.content}|${p.f}|${p.t}`, receivers: 'others', reliable: true }));
    },
    onMessage(cb) { messageCb = cb; },
    onClose(cb) { closeCb = cb; },
    close() {
      closing = true;
      return new Promise((resolve) => {
        if (!ws || ws.readyState === WebSocket.CLOSED) return resolve();
        const t = setTimeout(() => { try { ws.terminate(); } catch { /* ignore */ } resolve(); }, 2000);
        ws.once('close', () => { clearTimeout(t); resolve(); });
        try { ws.close(1000); } catch { clearTimeout(t); resolve(); }
      });
    },
  };
}
