/*
 * Resolves images through one name-keyed map: registered images are stored under their name, and a
 * lookup that misses the map decodes the bundle's file and stores the result, null included, so a
 * bundle file is read at most once per name.
 */
#include "platform/ui/named_images.h"

#include "platform/base/environment.h"
#include "platform/data/bundle.h"
#include "platform/media/image.h"

namespace platform::ui {

std::shared_ptr<NamedImages> NamedImages::create(Environment&) { return std::make_shared<NamedImages>(); }

void NamedImages::registerImage(const std::string& name, std::shared_ptr<const Image> image) {
    // A renamed copy, so the stored image carries the name it is filed under.
    if (image && image->name() != name) image = image->withName(name);
    images_[name] = std::move(image);
}

std::shared_ptr<const Image> NamedImages::image(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = images_.find(name);
    if (it != images_.end()) return it->second;
    std::shared_ptr<const Image> found;
    if (auto file = bundle().image(name)) {
        if (auto decoded = Image::fromData(std::move(file->bytes), file->scale)) found = decoded->withName(name);
    }
    // Misses are kept too, so a missing name is looked up once.
    images_[name] = found;
    return found;
}

std::shared_ptr<const Image> imageNamed(const std::string& name) { return env().get<NamedImages>().image(name); }

}  // namespace platform::ui
