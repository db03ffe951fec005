export { attachSessionService, type SessionService, type SessionServiceOptions } from "./service.js";
export type { SessionScript, ConnectionScript, Fault, FeedItem } from "./script.js";
export type { SessionRecord, ConnectionRecord, PacketRecord, RequestRecord } from "./record.js";
