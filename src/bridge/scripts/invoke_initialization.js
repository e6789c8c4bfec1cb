// Sends call messages to the shell: first over the ipc scheme, and, once that has failed in this
// document, over the native message channel.
(function () {
  const __SHELL_INVOKE_KEY__ = __TEMPLATE_invoke_key__;
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  const processIpcMessage = __RAW_process_ipc_message_fn__;
  let customProtocolIpcFailed = false;

  // The body as the answer's type announces it: the type's part before its first comma.
  function readBody(response) {
    const type = response.headers.get('Content-Type') || '';
    const comma = type.indexOf(',');
    switch (comma < 0 ? type : type.slice(0, comma)) {
      case 'application/json':
        return response.json();
      case 'text/plain':
        return response.text();
      default:
        return response.arrayBuffer();
    }
  }

  function sendIpcMessage(message) {
    const { cmd, callback, error, payload, options } = message;

    if (!customProtocolIpcFailed && (osName !== 'android' || cmd === fetchChannelDataCommand)) {
      const { contentType, data } = processIpcMessage(payload);
      const own = {
        'Content-Type': contentType,
        'Shell-Callback': String(callback),
        'Shell-Error': String(error),
        'Shell-Invoke-Key': __SHELL_INVOKE_KEY__,
      };
      // A caller's own headers give way to the call's, whatever their case; without any, the
      // call's headers go as they are, without a Headers object to build.
      let headers = own;
      if (options && options.headers) {
        headers = new Headers(options.headers);
        for (const name of Object.keys(own)) headers.set(name, own[name]);
      }

      // One chain per call: the answer's id is settled by its headers, then its body is read.
      let answerId = error;
      fetch(window.__SHELL_INTERNALS__.convertFileSrc(cmd, 'ipc'), { method: 'POST', body: data, headers })
        .then((response) => {
          if (response.headers.get('Shell-Response') === 'ok') answerId = callback;
          return readBody(response);
        })
        .then(
          (value) => {
            window.__SHELL_INTERNALS__.runCallback(answerId, value);
          },
          // Only a failed request or an unreadable body switches transports: a callback that
          // throws must not send the call a second time.
          (failure) => {
            console.warn('IPC custom protocol failed, Shell will now use the postMessage interface instead', failure);
            customProtocolIpcFailed = true;
            sendIpcMessage(message);
          },
        );
    } else {
      const { data } = processIpcMessage({
        cmd,
        callback,
        error,
        options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
        payload,
        __SHELL_INVOKE_KEY__,
      });
      window.ipc.postMessage(data);
    }
  }

  Object.defineProperty(window.__SHELL_INTERNALS__, 'postMessage', { value: sendIpcMessage });
})();
