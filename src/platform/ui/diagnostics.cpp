/*
 * Routes toolkit misuse reports through one Diagnostics object per environment: report records the
 * message, logs it and then either passes it to the installed handler or, in strict builds,
 * aborts. reportMisuse finds that object through env(); mainThreadOnly forwards to the platform
 * main-thread assertion.
 */
#include "platform/ui/diagnostics.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
// Every header of the layer's core, so a broken one shows in the library build.
#include "platform/ui/activity_indicator.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/named_images.h"
#include "platform/ui/page_control.h"
#include "platform/ui/remote_image.h"
#include "platform/ui/screen.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"

namespace platform::ui {

std::shared_ptr<Diagnostics> Diagnostics::create(Environment&) { return std::make_shared<Diagnostics>(); }

// The message is recorded and logged before the handler runs, so reports() and the log keep it
// even when a handler takes it.
void Diagnostics::report(const std::string& message) {
    reports_.push_back(message);
    logLine("ui misuse: " + message);
    if (handler_) {
        handler_(message);
        return;
    }
#ifdef PLATFORM_STRICT_CHECKS
    std::fprintf(stderr, "ui misuse: %s\n", message.c_str());
    std::abort();
#endif
}

void Diagnostics::setHandler(Handler handler) { handler_ = std::move(handler); }

void reportMisuse(const std::string& message) { env().get<Diagnostics>().report(message); }

void mainThreadOnly(const char* what) { platform::assertMainThread(what); }

}  // namespace platform::ui
