#pragma once
// A window: the root of a view tree, the size of the screen. It keeps the first responder and the
// keyboard state, delivers touches (gesture recognisers first, then the hit view, through the
// Environment's TouchGate), and lays out its dirty views after every main-queue turn, parents first.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/run_loop.h"
#include "platform/ui/gesture.h"
#include "platform/ui/text_types.h"
#include "platform/ui/touch.h"
#include "platform/ui/view.h"

namespace platform {
class Environment;
}

namespace platform::ui {

class GestureRecognizer;
class ViewController;

using WindowLevel = double;
inline constexpr WindowLevel kWindowLevelNormal = 0;
inline constexpr WindowLevel kWindowLevelStatusBar = 1000;
inline constexpr WindowLevel kWindowLevelAlert = 2000;

struct KeyboardState {
    bool visible = false;
    KeyboardType type = KeyboardType::Default;
    ReturnKeyType returnKey = ReturnKeyType::Default;
    bool secure = false;
    std::shared_ptr<View> inputView;  // shown instead of the keys (pickers), if any
};

class Window : public View {
public:
    Window();
    explicit Window(Rect frame);
    ~Window() override;
    void init() override;
    std::string className() const override { return "Window"; }
    bool isWindow() const override { return true; }
    std::shared_ptr<Window> window() const override;
    // After a window comes the application (WindowRegistry::applicationResponder).
    std::shared_ptr<Responder> nextResponder() const override;

    // Replacing the root runs the appearance calls (defined with the controllers, window_root.cpp).
    void setRootViewController(std::shared_ptr<ViewController> controller);
    std::shared_ptr<ViewController> rootViewController() const;

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow() {}
    WindowLevel windowLevel() const { return level_; }
    void setWindowLevel(WindowLevel level);

    // ---- First responder and keyboard -----------------------------------------------------------
    std::shared_ptr<Responder> firstResponder() const { return firstResponder_.lock(); }
    // Used by responders taking or giving up the role; keeps the keyboard state in step.
    void setFirstResponder(const std::shared_ptr<Responder>& responder);
    const KeyboardState& keyboard() const { return keyboard_; }
    void setKeyboard(KeyboardState state);

    // ---- Touches --------------------------------------------------------------------------------
    // Window coordinates. beginTouch hit-tests, asks the TouchGate, feeds the recognisers of the hit
    // view and its ancestors, then the hit view. A refused touch has no view and says why.
    std::shared_ptr<Touch> beginTouch(Point point);
    void moveTouch(const std::shared_ptr<Touch>& touch, Point point);
    void endTouch(const std::shared_ptr<Touch>& touch);
    void cancelTouch(const std::shared_ptr<Touch>& touch);
    // The touch a test or the driver is holding, if any.
    std::shared_ptr<Touch> activeTouch() const { return active_ ? active_->touch : nullptr; }

    // ---- Layout ---------------------------------------------------------------------------------
    // Lays out every dirty view in this window, parents first (also run after each main-queue turn).
    void layoutDirtyViews();

protected:
    std::string describeContents() const override;
    void boundsSizeChanged(Size oldSize) override;

    // Held here for window_root.cpp.
    std::shared_ptr<ViewController> rootViewController_;

private:
    struct Session {
        std::shared_ptr<Touch> touch;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        std::vector<std::pair<std::shared_ptr<GestureRecognizer>, GestureState>> deferred;
        bool viewGotBegan = false;
    };
    void deliver(Session& session, TouchPhase phase);
    void feedRecognizers(Session& session, TouchPhase phase);
    void arbitrate(Session& session, GestureRecognizer& recognizer, GestureState previous, std::uint64_t changesBefore);
    bool accept(Session& session, GestureRecognizer& recognizer, GestureState requested);
    void resolveDeferred(Session& session, bool sequenceOver);
    void cancelViewTouches(Session& session);
    void finishSession();

    WindowLevel level_ = kWindowLevelNormal;
    std::weak_ptr<Responder> firstResponder_;
    KeyboardState keyboard_;
    std::unique_ptr<Session> active_;
    Micros lastTapTime_ = -1;
    Point lastTapPoint_;
    int lastTapCount_ = 0;
};

// Environment component: the windows alive (front-most first), the key window, the responder
// after every window (the application sets itself here), and the per-turn layout pass.
class WindowRegistry {
public:
    static std::shared_ptr<WindowRegistry> create(Environment& env);
    explicit WindowRegistry(Environment& env);
    ~WindowRegistry();
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    // Front-most first: higher level first, then the most recently made visible or key.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return key_.lock(); }
    std::shared_ptr<Responder> applicationResponder() const { return application_.lock(); }
    void setApplicationResponder(std::weak_ptr<Responder> responder) { application_ = std::move(responder); }

    // Internal (Window).
    void add(const std::shared_ptr<Window>& window);
    void raise(const Window* window);
    void setKey(const std::shared_ptr<Window>& window);
    // Makes sure a main-queue turn (and so a layout pass) happens soon.
    void requestLayoutPass();
    void layoutAll();

private:
    struct Entry {
        std::weak_ptr<Window> window;
        std::uint64_t order;
    };
    Environment& env_;
    std::vector<Entry> windows_;
    std::weak_ptr<Window> key_;
    std::weak_ptr<Responder> application_;
    std::uint64_t nextOrder_ = 1;
    RunLoop::ObserverId observer_ = 0;
    bool passRequested_ = false;
    bool inPass_ = false;
};

}  // namespace platform::ui
