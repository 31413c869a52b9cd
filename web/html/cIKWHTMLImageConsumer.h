#pragma once

class cIKWBitmap;

// What receives a picture the document fetched: image elements and the body's background.
class cIKWHTMLImageConsumer
{
public:
    virtual ~cIKWHTMLImageConsumer() = default;
    // True when taking the bitmap changed the consumer's size (the page must be laid out again).
    virtual bool SetImage(cIKWBitmap* bitmap) = 0;
};
