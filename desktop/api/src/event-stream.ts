// Incremental reader of a server-sent event stream: UTF-8 bytes in, complete blocks out.

export interface StreamBlock {
  event: string;
  data: string;
}

export class EventStreamReader {
  private readonly decoder = new TextDecoder();
  private pending = "";
  // A CR that ended a chunk waits for the next one so a CR LF split between chunks counts as one line end.
  private heldCarriageReturn = false;

  push(bytes: Uint8Array): StreamBlock[] {
    return this.feed(this.decoder.decode(bytes, { stream: true }), false);
  }

  // The end of the stream: a held CR is a line end after all; an unterminated block is dropped.
  end(): StreamBlock[] {
    const blocks = this.feed(this.decoder.decode(), true);
    this.pending = "";
    return blocks;
  }

  private feed(text: string, at_end: boolean): StreamBlock[] {
    if (this.heldCarriageReturn) {
      text = "\r" + text;
      this.heldCarriageReturn = false;
    }
    if (!at_end && text.endsWith("\r")) {
      this.heldCarriageReturn = true;
      text = text.slice(0, -1);
    }
    this.pending += text.replace(/\r\n?/g, "\n");
    const blocks: StreamBlock[] = [];
    let cut = this.pending.indexOf("\n\n");
    while (cut !== -1) {
      const block = parseBlock(this.pending.slice(0, cut));
      if (block) blocks.push(block);
      this.pending = this.pending.slice(cut + 2);
      cut = this.pending.indexOf("\n\n");
    }
    return blocks;
  }
}

function parseBlock(text: string): StreamBlock | null {
  let event = "message";
  const data: string[] = [];
  for (const line of text.split("\n")) {
    if (line.startsWith("event:")) {
      event = line.slice(6).trim();
    } else if (line.startsWith("data:")) {
      const rest = line.slice(5);
      data.push(rest.startsWith(" ") ? rest.slice(1) : rest);
    }
  }
  return data.length === 0 ? null : { event, data: data.join("\n") };
}
