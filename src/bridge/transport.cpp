#include "bridge/transport.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "bridge/channel_answer.h"
#include "bridge/channel_message.h"
#include "bridge/invoke_key_check.h"
#include "bridge/scheme_transport.h"

namespace ormel::bridge {

namespace {

// The one answer a call gets. A command that drops its responder unanswered still ends the
// call, with a failure, so that no request is left pending in the page.
class answer_once {
public:
    explicit answer_once(std::move_only_function<void(invoke_response)> deliver)
        : m_deliver(std::move(deliver)) {}
    answer_once(answer_once&& other) noexcept : m_deliver(std::exchange(other.m_deliver, nullptr)) {}
    answer_once(const answer_once&) = delete;
    answer_once& operator=(const answer_once&) = delete;
    answer_once& operator=(answer_once&&) = delete;
    ~answer_once() {
        if (m_deliver) m_deliver(failure("the command ended without an answer"));
    }

    void operator()(invoke_response response) {
        if (auto deliver = std::exchange(m_deliver, nullptr)) deliver(std::move(response));
    }

private:
    std::move_only_function<void(invoke_response)> m_deliver;
};

}  // namespace

transport::transport(host::host& platform, std::string invoke_key, webview_lookup has_webview,
                     dispatcher dispatch)
    : m_platform(platform),
      m_invoke_key(std::move(invoke_key)),
      m_has_webview(std::move(has_webview)),
      m_dispatch(std::move(dispatch)) {}

bool transport::admit(invoke_request& request) {
    if (invoke_key_matches(request.invoke_key, m_invoke_key)) return true;
    const std::string_view line = key_mismatch_line();
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
    return false;
}

void transport::serve_scheme_request(host::scheme_request request, host::scheme_responder respond) {
    if (request.method == "OPTIONS") return respond(options_response());
    if (request.method != "POST") return respond(method_not_allowed_response());
    if (!m_has_webview(request.webview_label)) return respond(webview_gone_response());
    std::string webview_label = request.webview_label;
    auto call = parse_ipc_request(std::move(request));
    if (!call) return respond(request_failure_response(call.error()));
    // The request is finished even when the key is wrong, so that nothing is held; it carries no
    // answer, and no callback of the page runs.
    if (!admit(*call)) return respond(key_mismatch_response());
    call->webview_label = std::move(webview_label);
    m_dispatch(std::move(*call), answer_once([respond = std::move(respond)](invoke_response response) mutable {
        respond(scheme_answer(std::move(response)));
    }));
}

void transport::receive_channel_message(std::string_view webview_label, host::channel_message message) {
    if (!m_has_webview(webview_label)) return;
    auto call = parse_channel_message(message.text, message.sender_url);
    if (!call) {
        if (call.error().fault == channel_message_fault::unreadable_text) {
            static_cast<void>(m_platform.evaluate_script(webview_label, std::move(call.error().script)));
        }
        return;
    }
    if (!admit(*call)) return;
    call->webview_label = std::string(webview_label);
    const std::uint32_t callback = call->callback;
    const std::uint32_t error_id = call->error;
    // The answer may come from any thread; its script is evaluated on the main thread.
    m_dispatch(std::move(*call), answer_once([this, label = std::string(webview_label), callback,
                                              error_id](invoke_response response) {
        m_platform.post([this, label, script = answer_script(callback, error_id, response)]() mutable {
            if (m_has_webview(label)) static_cast<void>(m_platform.evaluate_script(label, std::move(script)));
        });
    }));
}

}  // namespace ormel::bridge
