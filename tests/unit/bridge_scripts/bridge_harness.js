// Runs the finished bridge scripts in a fake window and checks what a page relies on:
//   node bridge_harness.js <invoke key> <script.js>...
// Exits with a failed assertion's message, or prints that all checks passed.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const vm = require('node:vm');

const [key, ...files] = process.argv.slice(2);
const warnings = [];
const posted = [];
const requests = [];
let answer = () => Promise.reject(new TypeError('no answer set'));

globalThis.window = globalThis;
console.warn = (...parts) => warnings.push(parts.map(String).join(' '));
globalThis.fetch = (url, init) => {
  requests.push({ url, init });
  return answer(url, init);
};
// What the host's channel script installs.
Object.defineProperty(window, 'ipc', {
  value: Object.freeze({ postMessage: (text) => posted.push(JSON.parse(text)) }),
});

for (const file of files) {
  vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
}

function reply(status, contentType, body) {
  return () => Promise.resolve(new Response(body, { headers: { 'Shell-Response': status, 'Content-Type': contentType } }));
}

async function main() {
  const bridge = window.__SHELL_INTERNALS__;
  assert.equal(window.isShell, true);
  assert.deepEqual(Object.keys(bridge), ['plugins']);
  for (const name of ['postMessage', 'metadata', '__SHELL_PATTERN__', 'ipc', 'convertFileSrc', 'transformCallback',
    'unregisterCallback', 'runCallback', 'callbacks', 'invoke']) {
    const d = Object.getOwnPropertyDescriptor(bridge, name);
    assert.ok(d, `member ${name}`);
    assert.deepEqual([d.writable, d.enumerable, d.configurable], [false, false, false], name);
  }
  assert.equal(bridge.metadata.currentWindow.label, 'main');
  assert.equal(bridge.__SHELL_PATTERN__.pattern, 'brownfield');
  assert.ok(Object.isFrozen(bridge.__SHELL_PATTERN__));
  assert.equal(bridge.convertFileSrc('plugin:event|listen', 'ipc'), 'ipc://localhost/plugin%3Aevent%7Clisten');
  assert.equal(bridge.convertFileSrc('/a b'), 'asset://localhost/%2Fa%20b');

  // Over the ipc scheme: the answer resolves the call and both callbacks are gone.
  answer = reply('ok', 'application/json', '{"answer":42}');
  assert.deepEqual(await bridge.invoke('plugin:event|listen'), { answer: 42 });
  const sent = requests[0];
  assert.equal(sent.url, 'ipc://localhost/plugin%3Aevent%7Clisten');
  assert.equal(sent.init.method, 'POST');
  assert.equal(sent.init.body, '{}');
  assert.equal(new Headers(sent.init.headers).get('Shell-Invoke-Key'), key);
  assert.equal(new Headers(sent.init.headers).get('Content-Type'), 'application/json');
  assert.equal(bridge.callbacks.size, 0);

  // A caller's own headers go too, but never in place of the call's, whatever their case.
  await bridge.invoke('plugin:event|listen', {}, { headers: { 'shell-invoke-key': 'mine', 'X-Trace': '7' } });
  const own = new Headers(requests[requests.length - 1].init.headers);
  assert.equal(own.get('Shell-Invoke-Key'), key);
  assert.equal(own.get('X-Trace'), '7');
  requests.pop();

  answer = reply('error', 'application/json', '"Command x not allowed by ACL"');
  await assert.rejects(bridge.invoke('x', new Uint8Array([1, 2])), (e) => e === 'Command x not allowed by ACL');
  assert.equal(new Headers(requests[1].init.headers).get('Content-Type'), 'application/octet-stream');
  assert.equal(bridge.callbacks.size, 0);

  // A failed request warns once and goes over the message channel, for this call and later ones.
  answer = () => Promise.reject(new TypeError('blocked'));
  const late = bridge.invoke('plugin:opener|open_url', { url: 'https://example.test/' });
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.equal(warnings.filter((w) => w.startsWith(
    'IPC custom protocol failed, Shell will now use the postMessage interface instead')).length, 1);
  assert.equal(posted.length, 1);
  const message = posted[0];
  assert.equal(message.cmd, 'plugin:opener|open_url');
  assert.deepEqual(message.payload, { url: 'https://example.test/' });
  assert.equal(message.__SHELL_INVOKE_KEY__, key);
  assert.equal(message.options.customProtocolIpcBlocked, true);
  bridge.runCallback(message.callback, 'done');
  assert.equal(await late, 'done');
  assert.equal(bridge.callbacks.size, 0);
  const requestsBefore = requests.length;
  bridge.invoke('y');
  assert.equal(requests.length, requestsBefore);
  assert.equal(posted.length, 2);

  // An answer for an id nobody registered only warns, naming the id.
  const warningsBefore = warnings.length;
  bridge.runCallback(4242, null);
  assert.equal(warnings.length, warningsBefore + 1);
  assert.match(warnings.at(-1), /4242/);

  // Event delivery calls each recorded listener in the order of the ids, skipping unknown ones.
  const seen = [];
  const handler = bridge.transformCallback((event) => seen.push([event.id, event.payload]));
  window.__internal_unstable_listeners_object_id__ = { ready: { 7: { handlerId: handler }, 3: { handlerId: handler } } };
  window.__internal_unstable_listeners_function_id__({ event: 'ready', payload: 'p' }, [7, 99, 3]);
  assert.deepEqual(seen, [[7, 'p'], [3, 'p']]);

  // The freeze piece was on in this list.
  assert.ok(Object.isFrozen(Object.prototype));
  console.log('bridge harness: all checks passed');
}

main().catch((failure) => {
  console.error(failure);
  process.exit(1);
});
