const osName = __TEMPLATE_os_name__;
const protocolScheme = __TEMPLATE_protocol_scheme__;
const internals = window.__SHELL_INTERNALS__;
const callbacks = new Map();

function defineMember(name, value) {
  Object.defineProperty(internals, name, { value });
}

function convertFileSrc(filePath, protocol = 'asset') {
  const path = encodeURIComponent(filePath);
  return osName === 'windows' || osName === 'android'
    ? `${protocolScheme}://${protocol}.localhost/${path}`
    : `${protocol}://localhost/${path}`;
}

// One array for every draw: a fresh one per id costs the engine a buffer to allocate and collect.
const drawnId = new Uint32Array(1);

function transformCallback(callback, once) {
  window.crypto.getRandomValues(drawnId);
  const id = drawnId[0];
  callbacks.set(id, (data) => {
    if (once) {
      callbacks.delete(id);
    }
    return callback ? callback(data) : undefined;
  });
  return id;
}

function unregisterCallback(id) {
  callbacks.delete(id);
}

function runCallback(id, data) {
  const callback = callbacks.get(id);
  if (callback) {
    return callback(data);
  }
  console.warn(
    `[Shell] No callback with id ${id} exists. This can happen when the application is reloaded ` +
      'while the native side is still running an asynchronous operation.',
  );
  return undefined;
}

// Calls made before the ipc member exists wait here, in order, for one shared polling loop.
const pendingIpcSteps = [];
let ipcWaitLoop = null;

function whenIpcReady(step) {
  if ('ipc' in internals) {
    step();
    return;
  }
  pendingIpcSteps.push(step);
  if (ipcWaitLoop !== null) {
    return;
  }
  ipcWaitLoop = setInterval(() => {
    if (!('ipc' in internals)) {
      return;
    }
    clearInterval(ipcWaitLoop);
    ipcWaitLoop = null;
    for (const pending of pendingIpcSteps.splice(0)) {
      pending();
    }
  }, 50);
}

function invoke(cmd, payload = {}, options) {
  return new Promise((resolve, reject) => {
    const callback = transformCallback((value) => {
      resolve(value);
      callbacks.delete(error);
    }, true);
    const error = transformCallback((value) => {
      reject(value);
      callbacks.delete(callback);
    }, true);
    whenIpcReady(() => internals.ipc({ cmd, callback, error, payload, options }));
  });
}

defineMember('convertFileSrc', convertFileSrc);
defineMember('transformCallback', transformCallback);
defineMember('unregisterCallback', unregisterCallback);
defineMember('runCallback', runCallback);
defineMember('callbacks', callbacks);
defineMember('invoke', invoke);
