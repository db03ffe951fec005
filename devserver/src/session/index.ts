export { attachSessionService, type SessionService, type SessionServiceOptions, type LiveSessions } from "./service.ts";
export type { SessionScript, ConnectionScript, Fault, FeedItem } from "./script.ts";
export type { SessionRecord, ConnectionRecord, PacketRecord, RequestRecord } from "./record.ts";
