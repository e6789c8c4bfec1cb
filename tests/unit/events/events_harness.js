// Runs the event scripts in a fake window and checks what a page's listeners rely on:
//   node events_harness.js <page.js> <listen_a.js> <listen_b.js> <deliver.js> <tricky_listen.js>
//                          <tricky_deliver.js>
// page.js is the bridge and the event family's script; listener a (id 7, handler 101, target
// Window main) and b (id 8, handler 102, target Any) listen to shell://resize; deliver.js sends
// it to ids [7, 99, 8]; the tricky pair listen (id 9, handler 103) and deliver to a name that
// holds an apostrophe, a line separator and another placeholder's name.
// Exits with a failed assertion's message, or prints that all checks passed.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const vm = require('node:vm');

const [page, listenA, listenB, deliver, trickyListen, trickyDeliver] = process.argv.slice(2);
const run = (file, context) => {
  const text = fs.readFileSync(file, 'utf8');
  return context ? vm.runInContext(text, context, { filename: file }) : vm.runInThisContext(text, { filename: file });
};

// A page without the bridge: the delivery script finds no delivery function and does nothing.
const bare = vm.createContext({});
vm.runInContext('window = globalThis;', bare);
run(deliver, bare);

globalThis.window = globalThis;
const warnings = [];
console.warn = (...parts) => warnings.push(parts.map(String).join(' '));
Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: () => {} }) });
run(page);

const bridge = window.__SHELL_INTERNALS__;
const seen = [];
for (const [handler, who] of [[101, 'a'], [102, 'b'], [103, 'tricky']]) {
  bridge.transformCallback(() => {}, false);  // the registry is the page's own Map
  bridge.callbacks.set(handler, (event) => seen.push({ who, id: event.id, event }));
}

run(listenA);
run(listenB);
const byName = window.__internal_unstable_listeners_object_id__;
assert.equal(Object.getPrototypeOf(byName), null);
assert.equal(Object.getPrototypeOf(byName['shell://resize']), null);
const record = Object.getOwnPropertyDescriptor(byName['shell://resize'], '7');
assert.equal(record.configurable, true);
assert.deepEqual({ ...record.value }, { target: { kind: 'Window', label: 'main' }, handlerId: 101 });
assert.deepEqual(byName['shell://resize'][8].target, { kind: 'Any' });

// One event object for both listeners, its id set before each call; an unknown id is skipped.
run(deliver);
assert.deepEqual(seen.map(({ who, id }) => [who, id]), [['a', 7], ['b', 8]]);
assert.equal(seen[0].event, seen[1].event);
assert.equal(seen[1].event.event, 'shell://resize');
assert.deepEqual(seen[1].event.payload, { width: 1280, height: 840 });
assert.deepEqual(warnings, []);

// unregisterListener removes the handler's callback and leaves the record.
const plugin = window.__SHELL_EVENT_PLUGIN_INTERNALS__;
assert.deepEqual(Object.keys(Object.getOwnPropertyDescriptors(plugin)), ['unregisterListener']);
plugin.unregisterListener('shell://resize', 7);
plugin.unregisterListener('shell://resize', 12345);
plugin.unregisterListener('no-such-event', 7);
assert.equal(bridge.callbacks.has(101), false);
assert.equal(bridge.callbacks.has(102), true);
assert.ok(byName['shell://resize'][7]);

// A name that could break out of its literal, or be read as another placeholder, stays itself.
seen.length = 0;
run(trickyListen);
run(trickyDeliver);
assert.deepEqual(seen.map(({ who, id }) => [who, id]), [['tricky', 9]]);
assert.equal(seen[0].event.event, "it's\u2028__RAW_payload__\\");
assert.equal(seen[0].event.payload, '__RAW_ids__');

console.log('events harness: all checks passed');
