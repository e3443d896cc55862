#pragma once
// Taking one application photo, the same on every form: the source sheet ("选择": "取消", "拍照" when
// the device has a camera, "从相册中选取"), the image picker on the chosen source, the picked picture
// redrawn 520 px wide and encoded as JPEG at quality 0.9, and a camera shot saved, scaled, to the
// photo album. The form that owns the flow decides what the photo is for (by the tag it showed the
// sheet with), what it is uploaded as and what a success stores.
//
// Depends only on the foundation and the platform.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/image.h"
#include "platform/reactive/error.h"
#include "platform/services/image_picker.h"
#include "platform/ui/alert.h"

namespace platform::ui {
class ViewController;
}

namespace onboarding_kit {

inline constexpr const char* kPhotoSheetTitle = "选择";
inline constexpr const char* kPhotoSheetCancel = "取消";
inline constexpr const char* kPhotoSheetCamera = "拍照";
inline constexpr const char* kPhotoSheetAlbum = "从相册中选取";
inline constexpr double kPhotoTargetWidth = 520;
inline constexpr double kPhotoJpegQuality = 0.9;

// A picked picture ready to upload.
struct PreparedPhoto {
    std::vector<std::uint8_t> jpeg;   // the scaled picture, JPEG at quality 0.9
    platform::ImagePtr scaled;        // 520 px wide, height in proportion
    bool fromCamera = false;
};

// The picture scaled and encoded; nothing when either step gives nothing.
std::optional<PreparedPhoto> preparePhoto(const platform::ImagePtr& original, bool fromCamera);

class PhotoFlow : public platform::ui::ActionSheetDelegate,
                  public platform::services::ImagePickerDelegate,
                  public std::enable_shared_from_this<PhotoFlow> {
public:
    // The tag the sheet was shown with, and the prepared photo; nothing when the picture could not
    // be scaled or encoded (the owner shows its upload failure, sends nothing and stores nothing).
    // A cancel at the sheet or in the picker reports nothing. Runs on the main queue.
    using Picked = std::function<void(int tag, std::optional<PreparedPhoto> photo)>;
    // Logs the album's answer to a saved camera shot; nothing else depends on it.
    using Saved = std::function<void(const std::optional<platform::Error>& error)>;

    // The presenter shows the picker modally; it is held weakly, so the flow never keeps a screen.
    static std::shared_ptr<PhotoFlow> create(std::weak_ptr<platform::ui::ViewController> presenter, Picked picked);

    // The source sheet over the key window, carrying `tag` on to the picker and the report.
    void showSheet(int tag);
    // The sheet on screen (null when none); tests and the owner's checks read it.
    std::shared_ptr<platform::ui::ActionSheet> sheet() const { return sheet_.lock(); }
    void setSaved(Saved saved) { saved_ = std::move(saved); }

    // ---- Delegates ----------------------------------------------------------------------------------
    void actionSheetClicked(platform::ui::ActionSheet& sheet, int buttonIndex) override;
    void imagePickerDidFinish(platform::services::ImagePicker& picker,
                              const platform::services::PickedMedia& media) override;
    void imagePickerDidCancel(platform::services::ImagePicker& picker) override;

    PhotoFlow(std::weak_ptr<platform::ui::ViewController> presenter, Picked picked);

private:
    std::weak_ptr<platform::ui::ViewController> presenter_;
    Picked picked_;
    Saved saved_;
    std::weak_ptr<platform::ui::ActionSheet> sheet_;
};

}  // namespace onboarding_kit
