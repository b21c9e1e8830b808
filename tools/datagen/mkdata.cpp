// orvane-mkdata OUTDIR: builds the game's sample content from the project's
// own writers. Everything here is generated; nothing comes from elsewhere.
#include <cstdio>
#include <filesystem>
#include <string>

#include "dgSample.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: orvane-mkdata OUTDIR\n");
        return 2;
    }
    std::string out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        fprintf(stderr, "orvane-mkdata: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    int ok = 1;
    // Each format adds its sample files here as it lands.
    ok = ok && dg::writeSampleArchive(out);
    if (!ok) {
        fprintf(stderr, "orvane-mkdata: writing the sample content failed\n");
        return 1;
    }
    printf("orvane-mkdata: sample content written to %s\n", out.c_str());
    return 0;
}
