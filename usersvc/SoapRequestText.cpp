/*
 * Joins one operation name and its parameter XML into a complete request envelope; both go in
 * unescaped, so params must already be markup and operation a valid element name.
 */
#include "usersvc/SoapRequestText.h"

#include <QStringBuilder>

QByteArray SoapRequestText(const QByteArray &operation, const QByteArray &params)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:xsd=\"http://www.w3.org/1999/XMLSchema\""
           " xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\">"
           "<SOAP-ENV:Body><NS1:" +
           operation + " xmlns:NS1=\"urn:UserSoapFace-IUserOperation\">" + params +
           "</NS1:" + operation + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}
