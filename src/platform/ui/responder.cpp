/*
 * Default touch handlers: each passes the same touches to nextResponder() and drops them when
 * there is none, so an unhandled touch climbs the responder chain.
 */
#include "platform/ui/responder.h"

namespace platform::ui {

void Responder::touchesBegan(const Touches& touches) {
    if (auto next = nextResponder()) next->touchesBegan(touches);
}

void Responder::touchesMoved(const Touches& touches) {
    if (auto next = nextResponder()) next->touchesMoved(touches);
}

void Responder::touchesEnded(const Touches& touches) {
    if (auto next = nextResponder()) next->touchesEnded(touches);
}

void Responder::touchesCancelled(const Touches& touches) {
    if (auto next = nextResponder()) next->touchesCancelled(touches);
}

}  // namespace platform::ui
