/*
 * Builds a PDF in memory as one string. Object bodies are collected in a PdfDocument, and
 * serialize_pdf numbers them in the order they were added while noting the byte where each one
 * starts. The catalog must be added first, because the trailer names object 1 as the root.
 */
#include "report/pdf_writer.h"

#include <cstdarg>
#include <cstdio>

std::string pdf_format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and leaves `args` for the real
    // print.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (needed > 0) {
        out.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(&out[0], out.size(), fmt, args);
        out.resize(static_cast<size_t>(needed));
    }
    va_end(args);
    return out;
}

int add_pdf_object(PdfDocument& doc, std::string body) {
    doc.objects.push_back(std::move(body));
    return static_cast<int>(doc.objects.size());
}

std::string pdf_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

double centred_text_x(double centre, const std::string& text, double size, bool bold) {
    double factor = bold ? 0.56 : 0.5;
    // Ten bytes at size 12 count as 60 units wide in the regular face, so the text starts 30 left
    // of the centre.
    return centre - static_cast<double>(text.size()) * size * factor * 0.5;
}

std::string pdf_text_item(const char* font, double size, double x, double y, const std::string& text) {
    return pdf_format("BT /%s %.2f Tf %.2f %.2f Td (", font, size, x, y) + pdf_escape(text) + ") Tj ET\n";
}

std::string serialize_pdf(const PdfDocument& doc) {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<long> offsets;
    offsets.reserve(doc.objects.size());
    for (size_t i = 0; i < doc.objects.size(); ++i) {
        // Noted before the object's own header is appended, since the table has to point at "n 0
        // obj".
        offsets.push_back(static_cast<long>(out.size()));
        out += pdf_format("%zu 0 obj\n", i + 1);
        out += doc.objects[i];
        out += "\nendobj\n";
    }
    long xref = static_cast<long>(out.size());
    out += pdf_format("xref\n0 %zu\n", doc.objects.size() + 1);
    out += "0000000000 65535 f \n";
    // Each entry is exactly 20 bytes, the space before the newline included, because PDF readers
    // find an entry by multiplying its number.
    for (long offset : offsets) out += pdf_format("%010ld 00000 n \n", offset);
    out += pdf_format("trailer\n<< /Size %zu /Root 1 0 R >>\nstartxref\n%ld\n%%%%EOF\n", doc.objects.size() + 1, xref);
    return out;
}
