#pragma once
// The base of everything that takes part in touch delivery: views, controllers, the application.
// Touch handlers forward to the next responder by default, so an unhandled touch travels
// view → its controller (root views) → superview → window → application.
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class Touch;
using Touches = std::vector<std::shared_ptr<Touch>>;

class Responder : public std::enable_shared_from_this<Responder> {
public:
    Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    virtual ~Responder() = default;

    // Second construction phase; see make.h. Overrides call the base first.
    virtual void init() {}

    // The name shown by the renderer and in dumps; app classes answer their own names.
    virtual std::string className() const { return "Responder"; }

    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

    // Defaults hand the touches on to nextResponder().
    virtual void touchesBegan(const Touches& touches);
    virtual void touchesMoved(const Touches& touches);
    virtual void touchesEnded(const Touches& touches);
    virtual void touchesCancelled(const Touches& touches);

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }

    // shared_from_this as the caller's type; T must be this object's type or one of its bases.
    template <class T>
    std::shared_ptr<T> sharedAs() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T>
    std::shared_ptr<const T> sharedAs() const {
        return std::static_pointer_cast<const T>(shared_from_this());
    }
    template <class T>
    std::weak_ptr<T> weakAs() {
        return sharedAs<T>();
    }
};

}  // namespace platform::ui
