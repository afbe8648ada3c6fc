// A minimal PDF 1.4 writer: numbered object bodies, a byte-exact cross-reference
// table, and the text helpers the report's layout needs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Object number n is objects[n - 1]; bodies are written between "n 0 obj" and "endobj".
struct PdfDocument {
    std::vector<std::string> objects;
};

// Appends a body and returns its object number.
int add_pdf_object(PdfDocument& doc, std::string body);

// Backslash before '(', ')' and '\'; every other byte is kept.
std::string pdf_escape(const std::string& text);

// Left edge of a text centred on `centre`, estimated from the byte count since
// the writer has no font metrics.
double centred_text_x(double centre, const std::string& text, double size, bool bold);

// One text item: "BT /font size Tf x y Td (text) Tj ET\n".
std::string pdf_text_item(const char* font, double size, double x, double y, const std::string& text);

// The whole file: header, objects, cross-reference table and trailer (root is object 1).
std::string serialize_pdf(const PdfDocument& doc);

// printf into a std::string (the layout is all fixed-format numbers).
std::string pdf_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
