function processIpcMessage(message) {
  // Binary data and arrays travel as the request body itself; everything else as JSON text.
  if (message instanceof ArrayBuffer || ArrayBuffer.isView(message) || Array.isArray(message)) {
    return { contentType: 'application/octet-stream', data: message };
  }
  const data = JSON.stringify(message, (_key, value) => {
    if (value instanceof Map) {
      return Object.fromEntries(value.entries());
    } else if (value instanceof Uint8Array) {
      return Array.from(value);
    } else if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value));
    } else if (typeof value === 'object' && value !== null && '__SHELL_TO_IPC_KEY__' in value) {
      return value.__SHELL_TO_IPC_KEY__();
    }
    return value;
  });
  return { contentType: 'application/json', data };
}
