#include "c64/conversion_files.hpp"

#include "c64/d64.hpp"
#include "c64/files.hpp"

namespace zimbor {

std::string_view ExtensionOf(ConversionFile file) {
    switch (file) {
        case ConversionFile::Program:
            return kProgramExtension;
        case ConversionFile::Raw:
            return kRawExtension;
        case ConversionFile::DiskImage:
            return kDiskImageExtension;
    }
    return {};
}

std::vector<std::uint8_t> ConversionFileBytes(ConversionFile file,
                                              const DisplayerTemplate& displayerTemplate,
                                              const C64Memory& memory, const RawBuffer& rawBuffer,
                                              std::string_view pictureName) {
    if (file == ConversionFile::Raw) return {rawBuffer.begin(), rawBuffer.end()};
    const ProgramBuffer program = BuildProgramBuffer(displayerTemplate, memory);
    if (file == ConversionFile::DiskImage) return BuildDiskImage(program, pictureName);
    return {program.begin(), program.end()};
}

}  // namespace zimbor
