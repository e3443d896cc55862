/*
 * The picker is a navigation controller whose single root screen renders the line that describe()
 * gives. The driver methods check the source and the picture, then post the outcome to the run
 * loop, so the weak delegate hears did-finish or did-cancel on a later turn. pickFile reads the
 * file, checks its format, decodes it under the pixel budget and passes the image to pick. When
 * editing is on, centredSquare makes the edited image.
 */
#include "platform/services/image_picker.h"

#include <algorithm>
#include <cstring>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/data/files.h"
#include "platform/media/codecs.h"
#include "platform/services/device_info.h"
#include "platform/ui/screen.h"
#include "platform/ui/system_texts.h"
#include "platform/ui/view.h"

namespace platform::services {

namespace {

// 64 × 1024 × 1024 = 67,108,864 bytes, the read limit handed to the folder for a picked file.
constexpr std::size_t kMaxPickedFileBytes = 64u * 1024u * 1024u;

// The picker's screen content; the renderer shows it as the picker's source and editing switch.
class ImagePickerContentView : public ui::View {
public:
    using ui::View::View;
    std::string className() const override { return "ImagePickerContent"; }
    // The picker is held weakly, so this view does not keep it alive; once the picker is gone the
    // line is empty.
    std::optional<std::string> renderLine() const override {
        auto picker = picker_.lock();
        return picker ? picker->describe() : std::string();
    }
    std::weak_ptr<ImagePicker> picker_;
};

// The picker's own screen: the grid of photos, or the camera, by source.
class ImagePickerScreen : public ui::ViewController {
public:
    std::string className() const override { return "ImagePickerScreen"; }
    void loadView() override {
        auto content = ui::make<ImagePickerContentView>(ui::Screen::main().bounds());
        // The navigation controller of this screen is the picker itself. If it is any other
        // controller, the cast gives null and the content renders an empty line.
        content->picker_ = std::dynamic_pointer_cast<ImagePicker>(navigationController());
        setView(content);
    }
};

// The root screen's title for each source.
std::string titleFor(ImagePickerSource source) {
    switch (source) {
        case ImagePickerSource::Camera: return ui::systemText("Camera");
        case ImagePickerSource::PhotoLibrary: return ui::systemText("Photos");
        case ImagePickerSource::SavedPhotosAlbum: return ui::systemText("Saved Photos");
    }
    // Reached only for a value outside the enum.
    return "";
}

}  // namespace

const char* imagePickerSourceName(ImagePickerSource source) {
    switch (source) {
        case ImagePickerSource::Camera: return "camera";
        case ImagePickerSource::PhotoLibrary: return "photoLibrary";
        case ImagePickerSource::SavedPhotosAlbum: return "savedPhotosAlbum";
    }
    return "unknown";
}

// For a 400×300 image: side = 300, x0 = 50, y0 = 0, and each of the 300 rows copies 300 × 4 bytes
// starting 50 × 4 bytes into source row y. The copy assumes four bytes per pixel. The result keeps
// the original's scale.
ImagePtr centredSquare(const ImagePtr& image) {
    if (!image) return nullptr;
    int width = image->pixelWidth();
    int height = image->pixelHeight();
    // The sizes are compared before the pixels are fetched, so a square image comes back as the
    // same pointer, with no copy.
    if (width == height) return image;
    auto pixels = image->pixels();
    // An image whose pixels cannot be had, or are empty, gives null.
    if (!pixels || pixels->empty()) return nullptr;
    int side = std::min(pixels->width, pixels->height);
    int x0 = (pixels->width - side) / 2;
    int y0 = (pixels->height - side) / 2;
    Pixels square(side, side);
    for (int y = 0; y < side; ++y) {
        std::memcpy(square.row(y), pixels->row(y0 + y) + static_cast<std::size_t>(x0) * 4,
                    static_cast<std::size_t>(side) * 4);
    }
    return Image::fromPixels(std::move(square), image->scale());
}

// The root screen is made here; its content finds the picker through navigationController().
ImagePicker::ImagePicker() : ui::NavigationController(ui::make<ImagePickerScreen>()) {}

ImagePicker::~ImagePicker() = default;

// The source is applied again after the base has set up, so the top screen takes the title of the
// current source ("Photos" by default).
void ImagePicker::init() {
    ui::NavigationController::init();
    setSource(source_);
}

bool ImagePicker::sourceAvailable(ImagePickerSource source) {
    // Static, so it reads DeviceInfo from the environment's env(), not from any picker.
    if (source == ImagePickerSource::Camera) return env().get<DeviceInfo>().cameraAvailable();
    return true;
}

void ImagePicker::setSource(ImagePickerSource source) {
    source_ = source;
    // Without a top screen only source_ changes; init applies the title later.
    if (auto root = topViewController()) root->setTitle(titleFor(source));
}

void ImagePicker::setDelegate(std::weak_ptr<ImagePickerDelegate> delegate) {
    pickerDelegate_ = delegate;
    // The same object is stored twice: weakly for picker events, and as the navigation delegate.
    // If the delegate has already gone, lock() gives null and both end up empty.
    ui::NavigationController::setDelegate(std::weak_ptr<ui::NavigationControllerDelegate>(delegate.lock()));
}

void ImagePicker::viewWillAppear(bool animated) {
    ui::NavigationController::viewWillAppear(animated);
    auto d = pickerDelegate_.lock();
    if (auto top = topViewController(); d && top) d->willShow(*this, *top, animated);
}

void ImagePicker::viewDidAppear(bool animated) {
    ui::NavigationController::viewDidAppear(animated);
    auto d = pickerDelegate_.lock();
    if (auto top = topViewController(); d && top) d->didShow(*this, *top, animated);
    // Coming on screen with an unavailable source, such as the camera when the device setting says
    // none, posts a did-cancel.
    if (!sourceAvailable(source_)) cancelLater(std::string("source ") + imagePickerSourceName(source_) + " unavailable");
}

std::optional<std::string> ImagePicker::pick(ImagePtr image) {
    assertMainThread("ImagePicker::pick");
    // The reason returns to the caller at once; the delegate hears did-cancel only on a later
    // turn.
    if (!sourceAvailable(source_)) {
        return cancelLater(std::string("source ") + imagePickerSourceName(source_) + " unavailable");
    }
    // The smallest decode a picture allows still reads all of it, so damaged data shows here.
    if (!image || !image->pixelsForSize(1, 1)) return cancelLater("the picked image has no pixels");
    PickedMedia media;
    media.originalImage = image;
    media.source = source_;
    // editedImage stays null unless editing is on; it can also be null when centredSquare finds no
    // pixels.
    if (allowsEditing_) media.editedImage = centredSquare(image);
    finishLater(std::move(media));
    // No reason means the pick went through and did-finish is posted.
    return std::nullopt;
}

std::optional<std::string> ImagePicker::pickFile(const std::filesystem::path& path) {
    assertMainThread("ImagePicker::pickFile");
    const std::string name = path.filename().string();
    // A bare file name has an empty parent path, so the current directory is used.
    FileFolder folder(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
    // Regular files only, opened without blocking: a folder or a FIFO is refused, not waited on.
    auto read = folder.read(name, kMaxPickedFileBytes);
    // Gives reasons such as "cannot read a.jpg (no such file)", or the folder's error text after a
    // colon.
    if (!read) return cancelLater("cannot read " + name + (read.missing ? " (no such file)" : ": " + read.error));
    auto& bytes = *read.bytes;
    // The format is judged from the bytes, not from the file name.
    auto format = sniffImageFormat(bytes.data(), bytes.size());
    if (format != Image::Format::Jpeg && format != Image::Format::Png) {
        return cancelLater(name + " is not a JPEG or PNG file");
    }
    // The budget comes from the settings. A refused or failed decode cancels with the decoder's
    // refusal text.
    auto picture = decodeOutsidePicture(name, std::move(bytes), imagePixelBudget(env().settings()), false);
    if (!picture.image) return cancelLater(picture.refusal);
    // pick then checks the source and the pixels again before posting did-finish.
    return pick(std::move(picture.image));
}

std::optional<std::string> ImagePicker::pickSamplePhoto() {
    return pickFile(env().resourcesDir() / "sandbox" / "sample_photo.jpg");
}

void ImagePicker::cancel() {
    assertMainThread("ImagePicker::cancel");
    // A user's cancel takes the same logged, posted path as a failed pick.
    cancelLater("cancelled by the user");
}

std::string ImagePicker::describe() const {
    return std::string("ImagePicker source=") + imagePickerSourceName(source_) +
           " editing=" + (allowsEditing_ ? "yes" : "no");
}

// The delegate is called on a later run-loop turn, not inside the driver call. The weak capture
// lets a picker destroyed before that turn skip the call silently, as does a delegate gone by
// then.
void ImagePicker::finishLater(PickedMedia media) {
    std::weak_ptr<ImagePicker> weak = weakAs<ImagePicker>();
    env().runLoop().post([weak, media = std::move(media)] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->pickerDelegate_.lock()) d->imagePickerDidFinish(*self, media);
    });
}

// Logs the reason now and posts did-cancel, then returns the reason so the driver methods can hand
// it back as their result.
std::string ImagePicker::cancelLater(const std::string& why) {
    env().log().line("image picker: " + why + ", cancelling");
    std::weak_ptr<ImagePicker> weak = weakAs<ImagePicker>();
    env().runLoop().post([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->pickerDelegate_.lock()) d->imagePickerDidCancel(*self);
    });
    return why;
}

}  // namespace platform::services
