// What the session stand-in saw, per session id; tests read it back to check the client's behaviour.

export interface ReceivedText {
  raw: string;
  message: unknown;  // parsed JSON, or null when the frame was not JSON
}

export interface ConnectionRecord {
  index: number;
  url: string;
  headers: Record<string, string | string[] | undefined>;
  refusedWith?: number;  // HTTP status of a refused upgrade
  texts: ReceivedText[];  // every text frame from the client, in order
  pings: string[];  // hex payloads of the client's pings
  pongsSent: string[];  // hex payloads of the pongs sent back
  serial: number | null;
  pages: number;
  audioPackets: number;
  pageErrors: string[];
  streamFile: string | null;
  faults: string[];  // faults the stand-in played
  clientClose?: { code: number; reason: string };
  ended: boolean;  // the connection is over
}

export interface PacketRecord {
  connection: number;
  atMs: number;  // session time derived from the connection's first vad frame
  payloadMs?: number;  // local time carried in the payload (test feeds)
}

export interface RequestRecord {
  connection: number;
  message: Record<string, unknown>;
  confirmedByPong: boolean;  // a pong for a ping sent after it went back on the same connection
  answered: boolean;
}

export interface SentRecord {
  connection: number;
  atMs: number;  // the session time it belongs to: the feed's time, or the audio received when it was answered
  message: unknown;
}

export interface SessionRecord {
  connections: ConnectionRecord[];
  sent: SentRecord[];  // what the lecture's student was told: the feed and the answers, not acks or pongs
  packets: PacketRecord[];
  requests: RequestRecord[];
  errors: string[];  // protocol faults of the client
}

export function newSessionRecord(): SessionRecord {
  return { connections: [], sent: [], packets: [], requests: [], errors: [] };
}
