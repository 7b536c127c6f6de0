#pragma once

// Namespaces of SOAP 1.1 with the 1999 XML Schema revision.
inline constexpr char16_t SoapEnvelopeNs[] = u"http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr char16_t SoapEncodingNs[] = u"http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr char16_t XmlSchemaNs[] = u"http://www.w3.org/1999/XMLSchema";
inline constexpr char16_t XmlSchemaInstanceNs[] = u"http://www.w3.org/1999/XMLSchema-instance";
