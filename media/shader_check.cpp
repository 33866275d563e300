// shader_check.cpp — tarnwick3d-vsh: assembles vs.1.1 shader texts with the program's own
// assembler and copies each into an output folder, so a shader with an error stops the build
// instead of leaving the scene without its river or grass.
//
//   tarnwick3d-vsh OUTPUT-DIR SHADER.vsh ...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/d3dx8/d3dx8_shader.h"

namespace {

bool check(const std::string& path, const std::string& outputDir) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "tarnwick3d-vsh: cannot read %s\n", path.c_str());
    return false;
  }
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT hr = D3DXAssembleShader(text.data(), UINT(text.size()), 0, nullptr, &code, &errors);
  if (hr < 0 || !code) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(),
                 errors ? static_cast<const char*>(errors->GetBufferPointer()) : "does not assemble");
    if (errors) errors->Release();
    return false;
  }
  code->Release();
  if (errors) errors->Release();
  const std::string name = path.substr(path.find_last_of('/') + 1);
  std::ofstream out(outputDir + "/" + name, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    std::fprintf(stderr, "tarnwick3d-vsh: cannot write %s/%s\n", outputDir.c_str(), name.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tarnwick3d-vsh OUTPUT-DIR SHADER.vsh ...\n");
    return 2;
  }
  bool ok = true;
  for (int i = 2; i < argc; ++i) ok = check(argv[i], argv[1]) && ok;
  return ok ? 0 : 1;
}
