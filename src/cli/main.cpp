#include <iostream>
#include <string>

#include "platform/base/environment.h"

int main() {
    platform::Environment::Options options;
    options.envPrefix = "MORVEN_";
    options.appFolderName = "morven-merchant";
    platform::Environment environment(std::move(options));
    std::cout << "morven-merchant\n";
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    return 0;
}
