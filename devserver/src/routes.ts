import type { IncomingMessage } from "node:http";
import { HttpFailure } from "./http.ts";

// One answer of a route: a JSON body, no body, or server-sent events written one piece at a time.
export interface Reply {
  status: number;
  json?: unknown;
  events?: string[];
  raw?: string;
  contentType?: string;
  location?: string;
}

export interface RouteContext {
  params: Record<string, string>;
  query: URLSearchParams;
  body: unknown;
  origin: string;
  request: IncomingMessage;
}

export interface Route {
  method: "GET" | "POST" | "PUT" | "DELETE";
  pattern: string;
  // Whether the route needs a bearer token (the REST service) or not (sign-in, development aids).
  signedIn: boolean;
  handle(context: RouteContext): Reply | Promise<Reply>;
}

export const ok = (json: unknown): Reply => ({ status: 200, json });
export const noContent: Reply = { status: 204 };

export function notFound(): never {
  throw new HttpFailure(404, "not_found");
}

export function refuse(status: number, code: string): never {
  throw new HttpFailure(status, code);
}

// Checks a request body with the UI's own request form.
interface Schema<T> {
  safeParse(value: unknown): { success: true; data: T } | { success: false };
}

export function checked<T>(schema: Schema<T>, body: unknown): T {
  const result = schema.safeParse(body);
  if (!result.success) throw new HttpFailure(400, "invalid");
  return result.data;
}

export function matchRoute(routes: Route[], method: string, path: string) {
  const parts = path.split("/");
  for (const route of routes) {
    if (route.method !== method) continue;
    const pattern = route.pattern.split("/");
    if (pattern.length !== parts.length) continue;
    const params: Record<string, string> = {};
    const matches = pattern.every((piece, i) => {
      if (piece.startsWith(":")) {
        try {
          params[piece.slice(1)] = decodeURIComponent(parts[i]!);
        } catch {
          return false;
        }
        return parts[i] !== "";
      }
      return piece === parts[i];
    });
    if (matches) return { route, params };
  }
  return null;
}
