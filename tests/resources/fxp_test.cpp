/*
 * Checks the eleven factory program images, ids 151 to 161, in the three places where they occur.
 * The committed files are the common reference: the generator must reproduce them byte for byte,
 * and the resources built into the test program must equal them. Their content is decoded here by
 * hand, as big-endian words at fixed offsets, so the layout is tested without the plugin's own
 * reader.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/platform/win32.h"
#include "tests/support/TempFolder.h"

namespace {

// Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty
// string, which the size checks then report.
std::string readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Reads the most significant byte first, so the bytes 0, 0, 0, 164 give 164. An offset past the
// end throws through at().
uint32_t wordAt(const std::string& image, size_t offset) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i) word = word << 8 | static_cast<unsigned char>(image.at(offset + i));
    return word;
}

// The values start at byte 56; the last one, index 28, starts at 168 and ends exactly at the image
// size of 172.
float valueAt(const std::string& image, int index) { return std::bit_cast<float>(wordAt(image, 56 + 4 * index)); }

std::string committed(int id) { return readBytes(std::string(FXP_DIR) + "/" + std::to_string(id) + ".fxp"); }

TEST(FactoryImages, CommittedFilesAreTheGeneratorsOutput) {
    support::TempFolder dir;
    ASSERT_EQ(std::system((std::string(MAKE_FXP) + " " + dir.path.string()).c_str()), 0);
    for (int id = 151; id <= 161; ++id) {
        const std::string made = readBytes(dir.file(std::to_string(id) + ".fxp"));
        EXPECT_EQ(made.size(), 172u) << id;
        EXPECT_TRUE(made == committed(id)) << id << ".fxp differs from make_fxp's output";
    }
}

TEST(FactoryImages, HeaderAndValues) {
    for (int id = 151; id <= 161; ++id) {
        const std::string image = committed(id);
        ASSERT_EQ(image.size(), 172u) << id;
        EXPECT_EQ(image.substr(0, 4), "CcnK");
        // The size field leaves out the first eight bytes: 172 - 8 = 164.
        EXPECT_EQ(wordAt(image, 4), 164u);
        EXPECT_EQ(image.substr(8, 4), "FxCk");
        EXPECT_EQ(wordAt(image, 12), 1u);
        EXPECT_EQ(image.substr(16, 4), "BKL1");
        EXPECT_EQ(wordAt(image, 20), 1u);
        EXPECT_EQ(wordAt(image, 24), 29u);
        for (int i = 0; i < 29; ++i) {
            EXPECT_GE(valueAt(image, i), 0.0f) << id << " value " << i;
            EXPECT_LE(valueAt(image, i), 1.0f) << id << " value " << i;
        }
    }
    // A value at each end of the list, and the names of the program each id carries.
    struct Case {
        int id;
        const char* name;
        int index;
        float value;
    };
    const Case cases[] = {
        {152, "Default", 0, 0.8f},       {152, "Default", 2, 0.4966f},   {151, "Cat", 15, 0.99f},
        {154, "HPF Seq", 1, 0.5116f},    {158, "Sine Base", 13, 0.0003f}, {161, "Wet Noise", 28, 0.0294f},
        {160, "Toremolo Pad", 21, 0.178f},
    };
    for (const Case& c : cases) {
        const std::string image = committed(c.id);
        // The name starts at byte 28 and is read up to its terminating zero.
        EXPECT_EQ(std::string(image.c_str() + 28), c.name);
        // Compared exactly, since the image has to hold the very float that the literal gives.
        EXPECT_EQ(valueAt(image, c.index), c.value) << c.id << " value " << c.index;
    }
}

TEST(FactoryImages, EmbeddedAsFxpResources) {
    const HMODULE module = currentModuleInstance();
    for (int id = 151; id <= 161; ++id) {
        const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "FXP");
        ASSERT_NE(resource, nullptr) << id;
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
        // Resource data has no terminator, so its length has to come from SizeofResource.
        EXPECT_TRUE(std::string(bytes, SizeofResource(module, resource)) == committed(id)) << id;
    }
}

}  // namespace
