/*
 * Gives web-view tests a 375 by 603 view whose delegate is a RecordingWebDelegate, so a test can
 * compare the whole sequence of delegate calls as plain strings. SetUp builds the view only after
 * the environment is up, then attaches the shared recorder. Each callback appends one string to
 * events; should-start also keeps its request, and a failure also keeps its error. ended and
 * endings scan those strings by prefix, and tests poll them to learn that a load is over.
 */
#pragma once
// A web view with a delegate that writes down every call, with what isLoading() said during it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/web_view.h"
#include "platform/ui/make.h"
#include "support/environment_fixture.h"

namespace webtest {

using platform::services::NavigationType;
using platform::services::WebError;
using platform::services::WebRequest;
using platform::services::WebView;

class RecordingWebDelegate : public platform::services::WebViewDelegate {
public:
    // "should <url> <kind>", "start", "finish", "fail <code>"; " (loading)" when isLoading() was true.
    std::vector<std::string> events;
    std::vector<WebRequest> asked;
    std::vector<WebError> errors;
    // Answers should-start; absent: yes.
    std::function<bool(WebView&, const WebRequest&, NavigationType)> decide;

    bool webViewShouldStartLoad(WebView& view, const WebRequest& request, NavigationType type) override {
        events.push_back("should " + request.url + " " + platform::services::toString(type));
        asked.push_back(request);
        // With no decide set, every navigation is allowed. decide may call back into the view, for
        // example to load another request from inside should-start.
        return decide ? decide(view, request, type) : true;
    }
    void webViewDidStartLoad(WebView& view) override { events.push_back(mark("start", view)); }
    void webViewDidFinishLoad(WebView& view) override { events.push_back(mark("finish", view)); }
    void webViewDidFailLoad(WebView& view, const WebError& error) override {
        errors.push_back(error);
        events.push_back(mark(std::string("fail ") + platform::services::toString(error.code), view));
    }

    bool ended() const {
        for (auto& e : events) {
            // rfind at position 0 is a prefix test, so "finish" and "finish (loading)" both count.
            // A "should …" entry never counts, even when its URL contains "finish" or "fail".
            if (e.rfind("finish", 0) == 0 || e.rfind("fail", 0) == 0) return true;
        }
        return false;
    }
    std::size_t endings() const {
        std::size_t n = 0;
        for (auto& e : events) n += (e.rfind("finish", 0) == 0 || e.rfind("fail", 0) == 0) ? 1 : 0;
        return n;
    }

private:
    // isLoading is read at the moment of the callback, so the suffix shows whether the view
    // already counted itself as loading when the delegate heard of it.
    static std::string mark(std::string what, WebView& view) {
        return view.isLoading() ? what + " (loading)" : what;
    }
};

class WebViewTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        view = platform::ui::make<WebView>(platform::Rect({0, 0}, {375, 603}));
        delegate = std::make_shared<RecordingWebDelegate>();
        view->setDelegate(delegate);
    }
    void TearDown() override {
        // The view and the recorder are released before the environment they were made in is torn
        // down.
        view.reset();
        delegate.reset();
        EnvironmentTest::TearDown();
    }

    void load(const std::string& url) {
        WebRequest request;
        request.url = url;
        view->loadRequest(request);
    }

    std::shared_ptr<WebView> view;
    std::shared_ptr<RecordingWebDelegate> delegate;
};

}  // namespace webtest
