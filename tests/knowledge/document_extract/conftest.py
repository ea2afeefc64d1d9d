"""Real documents, made by the libraries that write them. Each maker returns the file's path."""

import docx
import pptx
import pypdf
import pytest
import xlsxwriter
from pypdf.generic import DecodedStreamObject, DictionaryObject, NameObject


@pytest.fixture
def word(tmp_path):
    def make(paragraphs, tables=()):
        document = docx.Document()
        for rows in tables:  # ahead of the paragraphs, yet always reported after them
            table = document.add_table(0, 2)
            for row in rows:
                for cell, text in zip(table.add_row().cells, row, strict=True):
                    cell.text = text
        for text, style in paragraphs:
            document.add_paragraph(text, style)
        document.save(path := str(tmp_path / "Report.DOCX"))
        return path

    return make


@pytest.fixture
def excel(tmp_path):
    def make(**sheets):
        """A sheet whose rows are None is a chart sheet."""
        with xlsxwriter.Workbook(path := str(tmp_path / "book.xlsx")) as book:
            for name, rows in sheets.items():
                if rows is None:
                    chart = book.add_chart({"type": "bar"})
                    chart.add_series({"values": "=A!$A$1:$A$2"})
                    book.add_chartsheet(name).set_chart(chart)
                    continue
                sheet = book.add_worksheet(name)
                for number, row in enumerate(rows):
                    sheet.write_row(number, 0, row)
        return path

    return make


@pytest.fixture
def powerpoint(tmp_path):
    def make(*slides):
        deck = pptx.Presentation()
        for texts in slides:
            shapes = deck.slides.add_slide(deck.slide_layouts.get_by_name("Blank")).shapes
            shapes.add_table(1, 1, 0, 0, 9, 9)  # a shape that has no text at all
            for text in texts:
                shapes.add_textbox(0, 0, 9, 9).text = text
        deck.save(path := str(tmp_path / "deck.pptx"))
        return path

    return make


def _names(**entries):
    return DictionaryObject(
        {
            NameObject(f"/{key}"): NameObject(value) if isinstance(value, str) else value
            for key, value in entries.items()
        }
    )


@pytest.fixture
def pdf(tmp_path):
    def make(*pages):
        writer = pypdf.PdfWriter()
        font = _names(Type="/Font", Subtype="/Type1", BaseFont="/Helvetica")
        for text in pages:
            page = writer.add_blank_page(600, 800)
            page[NameObject("/Resources")] = _names(Font=_names(F1=font))
            lines = " 0 -20 Td ".join(f"({line}) Tj" for line in text.split("\n"))
            content = DecodedStreamObject()
            content.set_data(f"BT /F1 12 Tf 9 700 Td {lines} ET".encode())
            page.replace_contents(content)
        writer.write(path := str(tmp_path / "paper.pdf"))
        return path

    return make
