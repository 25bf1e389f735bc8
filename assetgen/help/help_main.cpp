// tov-help-pages RESOURCE_DIR: writes the How to play and about pages into the resources.
#include "assetgen/help/help_pages.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tov-help-pages RESOURCE_DIR\n";
        return 2;
    }
    std::string error;
    if (!tov::help::writeHelpPages(argv[1], error)) {
        std::cerr << "tov-help-pages: " << error << "\n";
        return 1;
    }
    return 0;
}
