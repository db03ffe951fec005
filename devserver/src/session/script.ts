// What a test (or the development server's default) asks the session stand-in to do, per session id.

export type CloseAction = { close: number; reason?: string };

export interface Fault {
  // When the fault strikes: after this many audio packets, or after this many client frames (text or
  // binary) on the connection, counted from the state message.
  afterPackets?: number;
  afterMessages?: number;
  // drop: the TCP connection is cut; silence: nothing more is sent (no acks, answers or pongs);
  // slow-reader: the stand-in stops reading the socket; or a close frame with a code.
  action: "drop" | "silence" | "slow-reader" | CloseAction;
}

export interface ConnectionScript {
  refuseUpgrade?: number;  // answer the upgrade with this HTTP status
  // How the hello is answered: accept (state message), ignore (say nothing), hang-up (cut TCP),
  // a close frame with a code, or a close frame without a code.
  hello?: "accept" | "ignore" | "hang-up" | "close-without-code" | CloseAction;
  beforeState?: string[];  // raw text frames sent after the hello, before the state
  afterState?: string[];  // raw text frames sent right after the state
  stateForm?: "object" | "array";
  role?: "source" | "listener";
  sessionId?: string;  // default: the id the client connected with
  timelineOffsetMs?: number;  // default 0
  ackEveryPackets?: number;  // 0: never ack; default 5 (every 100 ms chunk)
  answerRequests?: boolean;  // default true
  pongs?: "echo" | "withheld" | "seven-bytes";  // default echo
  onStop?: "ended" | "ignore";  // default ended
  fault?: Fault;
}

export interface FeedItem {
  atMs: number;  // session time at which the received audio triggers the message
  message: unknown;  // sent as JSON text
}

export interface SessionScript {
  connections?: ConnectionScript[];  // by connection index; the last one serves every later connection
  // Soak: this many faults (drops and closes) at random packet counts in [minPackets, maxPackets].
  randomFaults?: { seed: number; count: number; minPackets: number; maxPackets: number };
  // Test feeds write each packet's local start time (ms / 20) as a 32-bit big-endian value after the
  // TOC byte, so the stand-in can check the time it derives from the stream.
  payloadTimes?: boolean;
  feed?: FeedItem[];
  // Messages sent in answer to a request type ("assist", "suggest", ...) in place of the built-in answer.
  replies?: Record<string, unknown[]>;
}
