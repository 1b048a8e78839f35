#include <cstdio>

int main() {
  std::fputs("ZOP\r\n", stdout);
  return 0;
}
