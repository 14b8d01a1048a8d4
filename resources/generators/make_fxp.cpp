// Writes the eleven factory programs as FXP program images (<resource id>.fxp) into a folder.
// The images in resources/fxp/ are this program's output; a test checks that they still match.
//
//   make_fxp <folder>
//
// Image layout, every integer and float big-endian: "CcnK", byte size of the rest (164), "FxCk",
// format version 1, fxID "BKL1", plug-in version 1, parameter count 29, a 28-byte zero-padded
// program name, then the 29 parameter values as IEEE single-precision floats.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/SynthPlugin.h"

namespace {

constexpr int kParamCount = kBriskletParamCount;
constexpr int kNameSize = 28;
constexpr int kImageSize = 56 + 4 * kParamCount;  // 172 bytes

// The parameter values of factory program k, 0..1 in parameter index order; its resource id and
// name come from the instrument's factory list.
constexpr int kFactoryCount = 11;
const float kFactoryValues[kFactoryCount][kParamCount] = {
    {0.8, 0.5, 0.4966, 0.5, 0.5, 0.5, 0, 0.5, 0.5, 0, 0, 0, 0.75, 0.2, 0.5, 0.5, 0.5, 0.6, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {0.8262, 0.5, 0.2326, 0.7156, 1, 0.5, 0.1645, 0.3907, 0.5914, 0.5, 0.8449, 0.1582, 0.6887, 0.0431, 0.7833, 0.6224, 0.2455, 0.8, 0, 0.189, 0.5529, 0.5345, 0.3104, 0.0669, 0.1822, 0.4046, 0.1902, 0.4729, 0.035},
    {0.1787, 0.5116, 0.3609, 0.3965, 1, 0.5, 0.955, 0.6252, 1, 1, 0, 0.0366, 0.9174, 0.15, 0.4952, 0.6161, 0.4444, 0, 1, 0.6123, 1, 0, 0.79, 0.905, 0.1879, 0.6667, 0, 0.4264, 0},
    {0.4579, 0.5, 0.1749, 0.7983, 0.25, 0.5, 0.8384, 0.5758, 0.0234, 0.5, 0.2705, 0.7135, 0.4856, 0.2277, 0.0707, 0.8217, 1, 0, 0, 0.6064, 0.3633, 0.9758, 0.0839, 0.625, 0.4468, 0.6667, 0.541, 0.8976, 0.2962},
    {0.1621, 0.5, 0.2296, 0.3045, 0.75, 0.5, 0.5741, 0.288, 0.7855, 0, 0.8273, 0.9588, 0.0274, 0.6914, 0.9522, 0.99, 0.2544, 0.2, 0, 0.5184, 0.4208, 1, 0.6831, 0.7227, 0.4324, 0, 0, 0.54, 0.1373},
    {0.513, 0.5, 0.923, 0.2177, 0.75, 0.5, 0.5597, 1, 0.6187, 0, 0.0977, 0.4441, 0.11, 0.4528, 0.501, 0.0427, 0.4444, 0.6, 1, 0.0423, 0.0926, 0, 0.1007, 0.7638, 0.3997, 0.4444, 0.1968, 0.9346, 0},
    {0.6489, 0.5, 0.8594, 0.6762, 0.25, 0, 0.4252, 0.595, 0.9639, 0, 0, 0.1566, 0.5233, 0.26, 0.4417, 0.8111, 0.2222, 0.848, 1, 0, 0.6693, 0.0389, 0.7188, 0.2114, 0, 0.4318, 0.0486, 0.7125, 0.1943},
    {0.6949, 0.5, 0.679, 0.0277, 0.25, 0, 0.6961, 0.6901, 0.1658, 0, 0, 0.5949, 0.8475, 0.0003, 0.5028, 0.8773, 0, 0.5, 0, 0.6569, 0.8012, 0.0064, 0.0096, 0, 0, 0.3363, 0.3479, 0.5602, 0.1155},
    {0.1151, 0.5, 0.583, 0.6697, 0.5, 0.5, 0.0519, 0.4143, 0.9594, 1, 0.5139, 0.8055, 0.5522, 0.2473, 0.3763, 0.758, 0.6667, 0.6, 0, 0.1961, 0, 0.8699, 0.1378, 0.1019, 0.8269, 0.1213, 0.9288, 0.8372, 0},
    {0.4335, 0.5, 0.5222, 0.9042, 0.75, 0.5, 0.0292, 0.3188, 0.3082, 0.5, 0.674, 0.7435, 0.7188, 0.9131, 0.6058, 0.6027, 0.2222, 0.2, 1, 0.5697, 0.9176, 0.178, 0, 0.12, 0.56, 0.2361, 0.2723, 0.3525, 0},
    {0.5123, 0.5, 0.1353, 0.8232, 0.5, 0.5, 0.9856, 0.6477, 0.7372, 0.5, 0.265, 0.773, 0.2575, 0.6489, 0.9363, 0.7086, 0.9121, 0.2, 0, 0.5105, 0.871, 0.0473, 0.0912, 0.8258, 0.8581, 0.9728, 0.349, 0.6811, 0.0294},
};

// Appends a 32-bit word most significant byte first.
unsigned char* putWord(unsigned char* out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<unsigned char>(word >> shift);
    return out;
}

// Appends four characters as they read.
unsigned char* putTag(unsigned char* out, const char (&tag)[5]) {
    std::memcpy(out, tag, 4);
    return out + 4;
}

void makeImage(const char* name, const float (&values)[kParamCount], unsigned char (&image)[kImageSize]) {
    std::memset(image, 0, sizeof image);
    unsigned char* out = putTag(image, "CcnK");
    out = putWord(out, kImageSize - 8);
    out = putTag(out, "FxCk");
    out = putWord(out, 1);  // format version
    out = putTag(out, "BKL1");
    out = putWord(out, 1);  // plug-in version
    out = putWord(out, kParamCount);
    std::strncpy(reinterpret_cast<char*>(out), name, kNameSize - 1);
    out += kNameSize;
    for (float value : values) out = putWord(out, std::bit_cast<uint32_t>(value));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fxp <folder>\n");
        return 2;
    }
    for (int k = 0; k < kFactoryCount && factoryPrograms[k].resourceId != 0; ++k) {
        unsigned char image[kImageSize];
        makeImage(factoryPrograms[k].name, kFactoryValues[k], image);
        const std::string path = std::string(argv[1]) + "/" + std::to_string(factoryPrograms[k].resourceId) + ".fxp";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file && std::fwrite(image, 1, sizeof image, file) == sizeof image;
        if (file && std::fclose(file) != 0) file = nullptr;
        if (!written || !file) {
            std::fprintf(stderr, "make_fxp: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
