/*
 * Runs one photo from sheet to owner. showSheet puts up the source sheet with a tag, and
 * actionSheetClicked opens the image picker on the chosen source, carrying that tag on the
 * picker's view. imagePickerDidFinish reads the tag back, prepares the picture, saves camera shots
 * to the album and hands tag and result to Picked. The flow is the delegate of both sheet and
 * picker through weak references to itself, so it must be built by create and kept alive by its
 * owner while either is up.
 */
#include "onboarding_kit/application_form/photo_flow.h"

#include "foundation/helpers/image_helpers.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/media/codecs.h"
#include "platform/services/device_info.h"
#include "platform/services/photo_album.h"
#include "platform/ui/application.h"
#include "platform/ui/make.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;
namespace services = platform::services;

namespace onboarding_kit {

namespace {

// Asked afresh at showSheet and again at the click, so both must see the same answer for the
// button indexes to map.
bool hasCamera() { return platform::env().get<services::DeviceInfo>().cameraAvailable(); }

}  // namespace

std::optional<PreparedPhoto> preparePhoto(const platform::ImagePtr& original, bool fromCamera) {
    // For example, a 1040×780 picture comes out 520×390.
    auto scaled = UIImageMy::imageCompressForWidth(original, kPhotoTargetWidth);
    if (!scaled) return std::nullopt;
    auto jpeg = platform::encodeJpeg(*scaled, kPhotoJpegQuality);
    // A failed or empty encoding counts as no photo, just like a failed scale.
    if (!jpeg || jpeg->empty()) return std::nullopt;
    return PreparedPhoto{std::move(*jpeg), std::move(scaled), fromCamera};
}

// Owning the flow by shared_ptr is what makes weak_from_this give live delegates to the sheet and
// the picker.
std::shared_ptr<PhotoFlow> PhotoFlow::create(std::weak_ptr<ui::ViewController> presenter, Picked picked) {
    return std::make_shared<PhotoFlow>(std::move(presenter), std::move(picked));
}

PhotoFlow::PhotoFlow(std::weak_ptr<ui::ViewController> presenter, Picked picked)
    : presenter_(std::move(presenter)), picked_(std::move(picked)) {}

void PhotoFlow::showSheet(int tag) {
    std::vector<std::string> others;
    if (hasCamera()) others.emplace_back(kPhotoSheetCamera);
    others.emplace_back(kPhotoSheetAlbum);
    auto sheet = ui::ActionSheet::make(std::string(kPhotoSheetTitle), weak_from_this(), std::nullopt,
                                       std::string(kPhotoSheetCancel), std::move(others));
    sheet->setTag(tag);
    sheet->showInView(platform::env().get<ui::Application>().keyWindow());
    // Held weakly, so sheet() turns null once the sheet is gone.
    sheet_ = sheet;
}

void PhotoFlow::actionSheetClicked(ui::ActionSheet& sheet, int buttonIndex) {
    // An index of 0 or below ends here with no picker and no report, which is how a cancel at the
    // sheet stays silent.
    if (buttonIndex <= 0) return;
    auto presenter = presenter_.lock();
    if (!presenter) return;
    services::ImagePickerSource source = services::ImagePickerSource::SavedPhotosAlbum;
    // With a camera, index 1 ("拍照") opens the camera and index 2 the library. Without one, the
    // album is the only other button (index 1) and uses the saved-photos album.
    if (hasCamera()) {
        source = buttonIndex == 1 ? services::ImagePickerSource::Camera : services::ImagePickerSource::PhotoLibrary;
    }
    auto picker = ui::make<services::ImagePicker>();
    // The picker's view carries the sheet's tag so the finish callback can report which photo this
    // was.
    picker->view()->setTag(sheet.tag());
    picker->setAllowsEditing(false);
    picker->setSource(source);
    picker->setDelegate(weak_from_this());
    presenter->present(picker, true);
}

void PhotoFlow::imagePickerDidFinish(services::ImagePicker& picker, const services::PickedMedia& media) {
    const int tag = picker.view()->tag();
    const bool fromCamera = media.source == services::ImagePickerSource::Camera;
    // When the picker closes, the status bar is set back to light content.
    picker.dismiss(true, [] {
        platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    });
    auto photo = preparePhoto(media.originalImage, fromCamera);
    // Only a camera shot that could be prepared is saved, and what is saved is the 520 px version.
    if (photo && fromCamera) {
        std::weak_ptr<PhotoFlow> weak = weak_from_this();
        platform::env().get<services::PhotoAlbum>().save(photo->scaled, [weak](const std::optional<platform::Error>& error) {
            // Saving is a courtesy to the user; the upload does not wait for it.
            platform::logLine("image:didFinishSavingWithError: " + (error ? error->description() : std::string("(null)")));
            // Answers that arrive after the flow is gone are dropped.
            if (auto self = weak.lock(); self && self->saved_) self->saved_(error);
        });
    }
    // Also called with no photo, so the owner can show its upload failure.
    if (picked_) picked_(tag, std::move(photo));
}

// A cancel in the picker only dismisses it; picked_ is not called.
void PhotoFlow::imagePickerDidCancel(services::ImagePicker& picker) { picker.dismiss(true); }

}  // namespace onboarding_kit
