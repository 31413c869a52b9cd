/*
 * Ties the class ids of the image IO, reader and writer to their Create functions, within a
 * function-local static registry.
 */
#include "image/cKWImageCOMDirector.h"

#include "image/cKWImageIO.h"
#include "image/cKWImageReader.h"

cKWImageCOMDirector::cKWImageCOMDirector()
{
    RegisterClass(kKWImageIOCID, cKWImageIO::Create);
    RegisterClass(kKWImageReaderCID, cKWImageReader::Create);
    RegisterClass(kKWImageWriterCID, cKWImageWriter::Create);
}

cKWImageCOMDirector* KWGetImageCOMDirector()
{
    static cKWImageCOMDirector director;
    return &director;
}
