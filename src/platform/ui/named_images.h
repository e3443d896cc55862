#pragma once
// Images by name: ones registered in memory (tests make tiny ones), else the bundle's image files,
// decoded once and kept. The image carries its name.
#include <map>
#include <memory>
#include <string>

namespace platform {
class Environment;
class Image;
}  // namespace platform

namespace platform::ui {

class NamedImages {
public:
    static std::shared_ptr<NamedImages> create(Environment& env);

    void registerImage(const std::string& name, std::shared_ptr<const Image> image);
    // Null when neither registered nor in the bundle.
    std::shared_ptr<const Image> image(const std::string& name);

private:
    std::map<std::string, std::shared_ptr<const Image>> images_;
};

// The current environment's named image.
std::shared_ptr<const Image> imageNamed(const std::string& name);

}  // namespace platform::ui
