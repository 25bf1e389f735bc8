// tov-help-pages RESOURCE_DIR: writes the How to play and about pages into the resources.
// tov-help-pages --web WEB_RESOURCE_DIR OUT_DIR: writes them with the pictures they show, taken
// from the browser's set, into OUT_DIR, for a web site to serve beside the game's page.
#include "assetgen/help/help_pages.h"

#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    const bool web = argc == 4 && std::string_view(argv[1]) == "--web";
    if (argc != 2 && !web) {
        std::cerr << "usage: tov-help-pages RESOURCE_DIR | --web WEB_RESOURCE_DIR OUT_DIR\n";
        return 2;
    }
    std::string error;
    if (web ? !tov::help::writeWebHelpPages(argv[3], argv[2], error)
            : !tov::help::writeHelpPages(argv[1], error)) {
        std::cerr << "tov-help-pages: " << error << "\n";
        return 1;
    }
    return 0;
}
