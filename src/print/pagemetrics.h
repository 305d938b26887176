// What the report needs to know of a printer's page, in printer pixels.
#pragma once

struct PageMetrics {
    int paperWidth = 0, paperHeight = 0; // the physical sheet
    int pageWidth = 0, pageHeight = 0;   // the printable area, which is the canvas
    int dpiX = 0, dpiY = 0;              // pixels per inch
};
