#pragma once
// The image picker: a navigation controller the app presents modally and dismisses itself. It has a
// source (camera, photo library, saved-photos album), an editing switch, and a weak delegate that
// hears did-finish (the original image, the edited one when editing, the source) or did-cancel, on
// the main queue after the pick. The edited image is the largest centred square of the original,
// unscaled. What gets picked comes from outside: the driver's pick(), pickFile() or the sample photo.
// An unavailable source, or a file that does not decode, ends in did-cancel, never a crash. A picked
// file is read only if it is a regular file, without blocking, and decoded only if its header names no
// more pixels than the budget ("image.pixelBudget"); a JPEG then decodes at the smallest scale that
// serves what it is drawn at.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/navigation_controller.h"

namespace platform::services {

class ImagePicker;

enum class ImagePickerSource { Camera, PhotoLibrary, SavedPhotosAlbum };
const char* imagePickerSourceName(ImagePickerSource source);

struct PickedMedia {
    ImagePtr originalImage;
    ImagePtr editedImage;  // null unless the picker allows editing
    ImagePickerSource source = ImagePickerSource::PhotoLibrary;
};

// Also the navigation delegate of the picker (its will-show and did-show calls).
class ImagePickerDelegate : public ui::NavigationControllerDelegate {
public:
    virtual void imagePickerDidFinish(ImagePicker& /*picker*/, const PickedMedia& /*media*/) {}
    virtual void imagePickerDidCancel(ImagePicker& /*picker*/) {}
};

// The largest centred square of an image, unscaled (the image itself when it is square); null for
// an image without pixels.
ImagePtr centredSquare(const ImagePtr& image);

class ImagePicker : public ui::NavigationController {
public:
    ImagePicker();
    ~ImagePicker() override;
    void init() override;
    std::string className() const override { return "ImagePicker"; }

    // The camera exists when the device says so; the library and the album always do.
    static bool sourceAvailable(ImagePickerSource source);

    ImagePickerSource source() const { return source_; }
    void setSource(ImagePickerSource source);
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }

    // Sets the picker delegate and the navigation delegate together.
    void setDelegate(std::weak_ptr<ImagePickerDelegate> delegate);
    std::shared_ptr<ImagePickerDelegate> pickerDelegate() const { return pickerDelegate_.lock(); }

    // Coming on screen shows the picker's own screen: the delegate hears will-show and did-show for
    // it, as for a push. Shown with an unavailable source, the picker cancels on the next turn.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- Driver: what the user picks; the delegate hears of it on the next turn ----------------
    // Each gives why the pick was cancelled instead (none when it was picked).
    std::optional<std::string> pick(ImagePtr image);
    // A JPEG or PNG file; one that cannot be read or decoded, or is over the budget, cancels.
    std::optional<std::string> pickFile(const std::filesystem::path& path);
    // The sample photo of the sandbox data (resources/sandbox/sample_photo.jpg).
    std::optional<std::string> pickSamplePhoto();
    void cancel();

    // One line for the renderer: source and editing.
    std::string describe() const;

private:
    void finishLater(PickedMedia media);
    // Returns why.
    std::string cancelLater(const std::string& why);

    ImagePickerSource source_ = ImagePickerSource::PhotoLibrary;
    bool allowsEditing_ = false;
    std::weak_ptr<ImagePickerDelegate> pickerDelegate_;
};

}  // namespace platform::services
