// Renders a small field through the installed library: a zero field reproduces its texture
// exactly, and the picture is written as PPM to standard output.
#include <fastlic/output/render.h>

#include <iostream>
#include <vector>

int main() {
  const int rows = 5;
  const int cols = 7;
  const std::vector<double> vectors(2 * rows * cols, 0.0);
  std::vector<int> texture;
  for (int c = 0; c < rows * cols; ++c) texture.push_back(c * 7 % 256);
  const fastlic::Rendering picture = fastlic::render(rows, cols, vectors, texture);
  for (int c = 0; c < rows * cols; ++c) {
    if (picture.intensity[c] != texture[c]) {
      std::cerr << "cell " << c << ": intensity " << picture.intensity[c] << ", texture "
                << texture[c] << '\n';
      return 1;
    }
  }
  std::cout << "P3\t" << cols << '\t' << rows << "\t255\n";
  for (std::size_t n = 0; n < picture.rgb.size(); n += 3) {
    std::cout << int{picture.rgb[n]} << ' ' << int{picture.rgb[n + 1]} << ' '
              << int{picture.rgb[n + 2]} << '\n';
  }
  return std::cout.flush() ? 0 : 1;
}
