// Program entry. Until the command language and dispatch are in place the tool
// only frames an empty run for the host's management command line.
#include <cstdio>

int main(int, char**) {
    std::fputs("<?xml version=\"1.0\"?><output xmlns:kolcli=\"tovrane\">\n", stdout);
    std::fputs("<list type=\"string\">\n", stdout);
    std::fputs("<string>\n", stdout);
    std::fputs("</string></list>", stdout);
    std::fputs("</output>", stdout);
    return 0;
}
