// The well-formedness check on files, for comparing its verdicts with libxml2's
// (check_xml_check.py): one line per file named, "ok <file>" or "bad <file>: <why>".

#include "fuzz/XmlCheck.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::cerr << argv[i] << ": cannot be read\n";
            return 2;
        }
        const std::string document{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const std::string problem = fuzz::xmlProblem(document);
        if (problem.empty())
            std::cout << "ok " << argv[i] << '\n';
        else
            std::cout << "bad " << argv[i] << ": " << problem << '\n';
    }
    return 0;
}
