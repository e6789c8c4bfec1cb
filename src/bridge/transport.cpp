/*
 * Carries page calls from two entrances, the scheme and the message channel, to one dispatcher and
 * takes the answers back. Small calls are read at once and large ones on a worker, after which
 * dispatching returns to the main thread. The scheme checks its key before the body is taken; the
 * channel's key arrives inside the message and is checked while that is parsed. Queued work
 * captures this object by pointer, so the transport must outlive the work it has handed out.
 */
#include "bridge/transport.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "bridge/channel_answer.h"
#include "bridge/channel_message.h"
#include "bridge/invoke_key_check.h"
#include "bridge/json_validation.h"
#include "bridge/scheme_transport.h"

namespace ormel::bridge {

namespace {

// The one answer a call gets. A command that drops its responder unanswered still ends the
// call, with a failure, so that no request is left pending in the page.
class answer_once {
public:
    explicit answer_once(std::move_only_function<void(invoke_response)> deliver) : m_deliver(std::move(deliver)) {}
    // A moved-from function may still hold something, so the source is explicitly set to null;
    // otherwise its destructor could send a failure for a call that lives on.
    answer_once(answer_once&& other) noexcept : m_deliver(std::exchange(other.m_deliver, nullptr)) {}
    answer_once(const answer_once&) = delete;
    answer_once& operator=(const answer_once&) = delete;
    answer_once& operator=(answer_once&&) = delete;
    ~answer_once() {
        // After an answer or a move the function is null and nothing is sent.
        if (m_deliver) m_deliver(failure("the command ended without an answer"));
    }

    void operator()(invoke_response response) {
        // The function is taken out before it runs, so a second answer, even one given during
        // delivery, finds null and is dropped.
        if (auto deliver = std::exchange(m_deliver, nullptr)) deliver(std::move(response));
    }

private:
    std::move_only_function<void(invoke_response)> m_deliver;
};

// Held by a large call until it has ended: then the memory its body and its reading took goes
// back to the system, on a worker, so that a page's largest call does not stay with the process.
class memory_given_back {
public:
    // Below the limit of 4,194,304 bytes the pointer stays null and the destructor does nothing; a
    // call of exactly that size counts as large.
    memory_given_back(const transport::worker& on_worker, std::size_t size)
        : m_on_worker(size >= large_call_size ? &on_worker : nullptr) {}
    // Clearing the source leaves one holder, so a call moved through several lambdas schedules the
    // work once.
    memory_given_back(memory_given_back&& other) noexcept : m_on_worker(std::exchange(other.m_on_worker, nullptr)) {}
    memory_given_back(const memory_given_back&) = delete;
    memory_given_back& operator=(const memory_given_back&) = delete;
    memory_given_back& operator=(memory_given_back&&) = delete;
    ~memory_given_back() {
        if (m_on_worker != nullptr) (*m_on_worker)([] { return_freed_memory(); });
    }

private:
    // Points at the transport's own worker function and does not own it, so that function must
    // still exist when the last holder is destroyed.
    const transport::worker* m_on_worker;
};

constexpr std::string_view unreadable_body_text = "the request body could not be read";

void report_key_mismatch() {
    const std::string_view line = key_mismatch_line();
    // A view need not end in a null byte, so its length is passed explicitly.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}

}  // namespace

// Owns what a call needs between the header check and dispatch, so it can move to a worker after
// the request is gone.
struct transport::scheme_call {
    ipc_head head;
    std::string body;
    call_source source;
    host::scheme_responder respond;
};

transport::transport(host::host& platform, std::string invoke_key, window_lookup window_of, dispatcher dispatch,
                     worker on_worker)
    : m_platform(platform),
      m_invoke_key(std::move(invoke_key)),
      m_window_of(std::move(window_of)),
      m_dispatch(std::move(dispatch)),
      m_on_worker(std::move(on_worker)) {}

bool transport::admit(std::string_view key) const {
    if (invoke_key_matches(key, m_invoke_key)) return true;
    report_key_mismatch();
    return false;
}

// With on_main true the work runs before this returns; otherwise it is posted and runs later.
void transport::on_main_thread(bool on_main, host::task work) {
    if (on_main) return work();
    m_platform.post(std::move(work));
}

void transport::serve_scheme_request(host::scheme_request request, host::scheme_responder respond) {
    if (request.method == "OPTIONS") return respond(options_response());
    if (request.method != "POST") return respond(method_not_allowed_response());
    // The window is looked up before the headers are read, so a POST from a web view that is gone
    // gets that answer even if its headers are also wrong.
    auto window = m_window_of(request.webview_label);
    if (!window) return respond(webview_gone_response());
    auto head = read_ipc_head(request);
    if (!head) return respond(request_failure_response(head.error().description));
    // A key that is not this launch's ends the call before its body is read: the request is
    // finished so that nothing is held, with no answer, and no callback of the page runs.
    if (!admit(head->invoke_key)) return respond(key_mismatch_response());
    std::move(request.body)
        .take([this, call = scheme_call{std::move(*head),
                                        {},
                                        {std::move(request.webview_label), std::move(*window)},
                                        std::move(respond)}](std::expected<std::string, support::error> body) mutable {
            if (!body) return call.respond(request_failure_response(unreadable_body_text));
            call.body = std::move(*body);
            // The true tells the next step that it is already on the main thread, so take must
            // call back there. A body of exactly inline_call_size is still handled inline.
            if (call.body.size() <= inline_call_size) return complete_scheme_call(std::move(call), true);
            m_on_worker([this, call = std::move(call)]() mutable { complete_scheme_call(std::move(call), false); });
        });
}

void transport::complete_scheme_call(scheme_call call, bool on_main) {
    // The size must be read before the body is moved away below. Being declared first, this is
    // destroyed after the parsed request, so on a refusal the release is scheduled once the
    // request's memory has been freed.
    memory_given_back given_back(m_on_worker, call.body.size());
    auto request = complete_ipc_request(std::move(call.head), std::move(call.body),
                                        std::move(call.source.webview_label), std::move(call.source.window_label));
    if (!request) return call.respond(request_failure_response(request.error().description));
    on_main_thread(on_main, [this, request = std::move(*request), respond = std::move(call.respond),
                             given_back = std::move(given_back)]() mutable {
        // The responder and the memory holder live inside the answer, so a large call's memory is
        // given back after the response is delivered, however long the command takes. The
        // responder runs on whichever thread answers.
        m_dispatch(std::move(request),
                   answer_once([respond = std::move(respond), given_back = std::move(given_back)](
                                   invoke_response response) mutable { respond(scheme_answer(std::move(response))); }));
    });
}

void transport::receive_channel_message(std::string_view webview_label, host::channel_message message) {
    auto window = m_window_of(webview_label);
    // A message from a web view without a window is dropped silently; this entrance has no request
    // waiting to be finished.
    if (!window) return;
    if (message.text.size() <= inline_call_size) {
        return complete_channel_call(std::string(webview_label), std::move(*window), std::move(message), true);
    }
    // The label is a view that may not outlive this function, so the worker gets a copy.
    m_on_worker([this, label = std::string(webview_label), window = std::move(*window),
                 message = std::move(message)]() mutable {
        complete_channel_call(std::move(label), std::move(window), std::move(message), false);
    });
}

void transport::complete_channel_call(std::string webview_label, std::string window_label,
                                      host::channel_message message, bool on_main) {
    memory_given_back given_back(m_on_worker, message.text.size());
    // The label is copied here, not moved, because the failure path below still needs it to find
    // the web view.
    auto call = parse_channel_message(std::move(message.text), message.sender_url, m_invoke_key,
                                      {webview_label, std::move(window_label)});
    if (!call) {
        if (call.error().fault == channel_message_fault::wrong_key) report_key_mismatch();
        // An empty script means there is nothing to tell the page, so the call ends here.
        if (call.error().script.empty()) return;
        return on_main_thread(
            on_main, [this, label = std::move(webview_label), script = std::move(call.error().script)]() mutable {
                static_cast<void>(m_platform.evaluate_script(label, std::move(script)));
            });
    }
    on_main_thread(on_main, [this, call = std::move(*call), given_back = std::move(given_back)]() mutable {
        // The ids and the label are taken out first because the call itself is moved into the
        // dispatcher, while the answer needs them later.
        const std::uint32_t callback = call.callback;
        const std::uint32_t error_id = call.error;
        std::string label = call.webview_label;
        // The answer may come from any thread; its script is evaluated on the main thread, in a
        // web view that still exists.
        m_dispatch(std::move(call), answer_once([this, label = std::move(label), callback, error_id,
                                                 given_back = std::move(given_back)](invoke_response response) {
                       // The script text is built on the answering thread, and just its evaluation
                       // is posted, even when the answer already comes from the main thread. The
                       // window is looked up again at that point because it may have closed while
                       // the command ran.
                       m_platform.post([this, label, script = answer_script(callback, error_id, response)]() mutable {
                           if (m_window_of(label))
                               static_cast<void>(m_platform.evaluate_script(label, std::move(script)));
                       });
                   }));
    });
}

}  // namespace ormel::bridge
