// Byte streams in server-sent event form, served as they stand so a client's stream reader can be compared with
// the browser's own EventSource. Every stream keeps to what both must read alike.
export const EVENT_STREAMS: Record<string, string> = {
  "line-ends":
    ': comment\r\n\r\n' +
    'event: delta\r\ndata: {"type":"delta",\r\ndata: "text":"Grüße, "}\r\n\r\n' +
    'data:{"type":"delta",\rdata: "text":"ça va 😀"}\r\r' +
    'id: 7\ndata: {"type":"done","citations_ms":[1200],"invented_ms":[]}\n\n',
  "crlf-only": 'data: {"type":"delta","text":"one"}\r\n\r\ndata: {"type":"delta","text":"two"}\r\n\r\n',
  "lone-cr": 'data: {"type":"delta","text":"a"}\r\rdata: {"type":"delta","text":"b"}\r\r',
  "fields": 'retry: 10000\nid: 1\nevent:named\n: note\ndata:  {"type":"delta","text":" lead"}\n\n',
  "unterminated": 'data: {"type":"delta","text":"kept"}\n\ndata: {"type":"delta","text":"lost"}\n',
  "bom": '\ufeffdata: {"type":"delta","text":"after a byte-order mark"}\n\n',
};
