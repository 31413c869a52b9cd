// A stand-in for the JPEG 2000 converter programs: it checks that it was handed exactly the
// arguments the codec promises, writes a line to each of its output streams, and "codes" by
// copying the bitmap behind a code-stream header that carries the ratio.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

bool _Read(const std::string& path, std::string& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool _Write(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bool(file);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string self = argv[0];
    const bool encoder = self.size() >= 6 && self.compare(self.size() - 6, 6, "jp2enc") == 0;
    std::printf("%s ran\n", encoder ? "encoder" : "decoder");
    std::fprintf(stderr, "converter note\n");
    std::string bytes;
    if (encoder)
    {
        if (args.size() != 8 || args[0] != "--input" || args[2] != "--output" ||
            args[4] != "--ratio" || args[6] != "--input-format" || args[7] != "bmp" ||
            !_Read(args[1], bytes))
            return 2;
        return _Write(args[3], std::string("\xFF\x4F\xFF\x51", 4) + args[5] + "\n" + bytes) ? 0
                                                                                           : 1;
    }
    if (args.size() != 6 || args[0] != "--input" || args[2] != "--output" ||
        args[4] != "--output-format" || args[5] != "bmp" || !_Read(args[1], bytes))
        return 2;
    const std::size_t body = bytes.find('\n');
    if (bytes.compare(0, 4, "\xFF\x4F\xFF\x51") != 0 || body == std::string::npos)
        return 3;
    return _Write(args[3], bytes.substr(body + 1)) ? 0 : 1;
}
