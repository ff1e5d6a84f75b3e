/*
 * Answers a request for a match's dice proof with the bare JSON record or with a page that has the
 * record embedded. The path is parsed into an Asked, memory is searched first, and a valid id not
 * found there goes to the storage queue if there is one. Both routes end in answerFor(), so the
 * reply has the same form wherever the record was found. The server does not judge the rolls; the
 * page's script does.
 */
#include "services/realtime/VerifyPage.h"

#include <string>

namespace vn::server::realtime {

namespace {

// The check is the one docs/protocol.md describes: SHA-256 of the seed against the digest,
// then for roll N the HMAC-SHA256 blocks of "roll|N|C1|...|k" until a byte below 252.
constexpr std::string_view kPageHead = R"html(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Vornelle dice proof</title>
<style>
body{font-family:sans-serif;margin:1em;max-width:48em}code{word-break:break-all}
#result{font-size:1.3em;font-weight:bold}.bad{color:#b00}.good{color:#070}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:2px 6px}
</style></head><body>
<h1>Dice proof</h1>
<p id="result">checking&hellip;</p>
<dl>
<dt>Match</dt><dd><code id="match"></code></dd>
<dt>Digest published when the room was made</dt><dd><code id="digest"></code></dd>
<dt>Seed revealed at the end</dt><dd><code id="seed"></code></dd>
<dt>Players' contributions</dt><dd id="contributions"></dd>
</dl>
<table><thead><tr><th>roll</th><th>seat</th><th>value</th><th>check</th></tr></thead>
<tbody id="rolls"></tbody></table>
<script type="application/json" id="record">)html";

// The script prefers a record given after "#" to the embedded one, checks the seed against the
// digest, then stops at the first roll that fails. Bytes from 252 up are skipped because 252 is 6
// times 42, which gives each face 42 byte values; a byte of 100 leaves 4 and so shows 5. The
// label, the block counter and this rule must stay equal to the way the dice are rolled, or honest
// rolls would show as failures. Record text is written through textContent, so it is never parsed
// as markup.
constexpr std::string_view kPageTail = R"html(</script>
<script>
"use strict";
const enc = new TextEncoder();
function hex(bytes) { return Array.from(new Uint8Array(bytes), b => b.toString(16).padStart(2, "0")).join(""); }
function unhex(s) {
  if (!/^[0-9a-fA-F]{64}$/.test(s)) throw new Error("not 64 hex digits");
  return new Uint8Array(s.match(/../g).map(h => parseInt(h, 16)));
}
function text(id, t) { document.getElementById(id).textContent = t; }
function say(t, good) { const r = document.getElementById("result"); r.textContent = t; r.className = good ? "good" : "bad"; }
async function rollValue(key, counter, contributions) {
  const label = "roll|" + counter + contributions.map(c => "|" + c).join("");
  for (let k = 0; k < 64; k++) {
    const block = new Uint8Array(await crypto.subtle.sign("HMAC", key, enc.encode(label + "|" + k)));
    for (const b of block) if (b < 252) return b % 6 + 1;
  }
  return 1;
}
async function check() {
  let record;
  try {
    const given = location.hash.length > 1 ? decodeURIComponent(location.hash.slice(1)) : null;
    record = JSON.parse(given || document.getElementById("record").textContent);
  } catch (e) { return say("the record cannot be read", false); }
  if (!record || !record.seed) return say("no record of this match is kept", false);
  text("match", record.match || ""); text("digest", record.digest); text("seed", record.seed);
  const list = document.getElementById("contributions");
  for (const c of record.contributions) { const code = document.createElement("code"); code.textContent = c; list.appendChild(code); list.appendChild(document.createElement("br")); }
  let seed;
  try { seed = unhex(record.seed); unhex(record.digest); } catch (e) { return say("the seed or digest is malformed", false); }
  if (hex(await crypto.subtle.digest("SHA-256", seed)) !== record.digest.toLowerCase())
    return say("the seed does not match the published digest", false);
  const key = await crypto.subtle.importKey("raw", seed, {name: "HMAC", hash: "SHA-256"}, false, ["sign"]);
  const body = document.getElementById("rolls");
  let verified = 0;
  for (const roll of record.rolls) {
    const ok = await rollValue(key, roll.counter, record.contributions) === roll.value;
    const row = body.insertRow();
    for (const v of [roll.counter, roll.seat, roll.value, ok ? "ok" : "FAILS"]) row.insertCell().textContent = v;
    if (!ok) return say("roll " + roll.counter + " (seat " + roll.seat + ", value " + roll.value + ") does not match the seed", false);
    verified++;
  }
  say("all " + verified + " rolls verified", true);
}
if (!window.crypto || !crypto.subtle) say("this browser cannot check the dice here (Web Crypto needs a secure address)", false);
else check().catch(() => say("the check could not run", false));
</script></body></html>
)html";

// The record goes inside a script element: no "<" may end it early. JSON allows the escape.
std::string embeddable(std::string json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  return out;
}

HttpResponse page(const IncomingRequest& req, http::status status, std::string contentType,
                  std::string body) {
  HttpResponse res{status, req.http.version()};
  res.set(http::field::server, "vornelle-server");
  res.set(http::field::content_type, contentType);
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  // The page carries its script and style inline, so both need 'unsafe-inline'. Everything else
  // falls under 'none': an external script, an image or a fetch added to the page would be blocked
  // until this policy names it.
  res.set("Content-Security-Policy",
          "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'");
  res.keep_alive(req.http.keep_alive());
  res.body() = std::move(body);
  // Sets the length header from the body, so it must follow the assignment of the body.
  res.prepare_payload();
  return res;
}

// The page or the record of the match, or what says it is not kept.
HttpResponse answerFor(const IncomingRequest& req, bool asJson, bool emptyId,
                       const std::optional<std::string>& record) {
  // The JSON form has no use for an empty id: "/verify/.json" gets the 404, while "/verify/" gets
  // the page with status 200.
  if (asJson) {
    if (!record) {
      return page(req, http::status::not_found, "application/json",
                  R"({"error":"no record of this match is kept"})");
    }
    return page(req, http::status::ok, "application/json", *record);
  }
  // An empty id checks a record given after "#"; an unknown one says so on the page.
  const bool known = record.has_value() || emptyId;
  std::string body(kPageHead);
  // Without a record the script reads null, and unless the address holds one after "#", it reports
  // that no record is kept.
  body += record ? embeddable(*record) : "null";
  body += kPageTail;
  return page(req, known ? http::status::ok : http::status::not_found, "text/html; charset=utf-8",
              std::move(body));
}

struct Asked {
  std::string id;  // empty when the address names no valid match
  bool asJson = false;
  bool emptyId = false;
};

// "/verify/abc.json" loses the 8 characters of the prefix and the 5 of ".json", leaving "abc" with
// asJson set. The path must begin with kVerifyPath, since substr() throws on a shorter one. An
// invalid id leaves `id` empty but emptyId false, which is how answerFor() tells it from a bare
// "/verify/".
Asked askedIn(std::string_view path) {
  std::string_view id = path.substr(kVerifyPath.size());
  Asked asked;
  asked.asJson = id.ends_with(".json");
  if (asked.asJson) id.remove_suffix(5);
  asked.emptyId = id.empty();
  if (isValidMatchId(id)) asked.id = std::string(id);
  return asked;
}

}  // namespace

void installVerifyPage(Router& router, std::shared_ptr<const MatchRecords> records,
                       std::shared_ptr<WorkQueue> storage) {
  router.registerHttpAsync(
      http::verb::get, std::string(kVerifyPath),
      [records, storage](const IncomingRequest& req, HttpReply done) {
        const Asked asked = askedIn(req.path);
        std::optional<std::string> record;
        if (!asked.id.empty()) record = records->find(asked.id);
        // Replies at once when memory has the record, when there is no valid id to look up, or
        // when no queue or store exists to ask.
        if (record || asked.id.empty() || !storage || !records->store()) {
          return done(answerFor(req, asked.asJson, asked.emptyId, record));
        }
        // The database read runs later on the queue, so the lambda holds its own copies of
        // `records` and `asked` and uses the request it is handed, not a reference to this
        // handler's. `done` is moved away here and must not be used afterwards.
        storage->submit(req, std::move(done), [records, asked](const IncomingRequest& r) {
          return answerFor(r, asked.asJson, asked.emptyId, records->store()->record(asked.id));
        });
      });
}

}  // namespace vn::server::realtime
