// Failures of REST calls that callers tell apart by kind.

// A non-2xx answer. `code` is the "error" text of a JSON object body, else null.
export class ApiError extends Error {
  override readonly name = "ApiError";
  constructor(
    readonly status: number,
    readonly path: string,
    readonly code: string | null,
  ) {
    super(`${path} answered ${status}`);
  }
}

// No token could be had for a request: the student is signed out or the sign-in failed.
export class SignInError extends Error {
  override readonly name = "SignInError";
  constructor(readonly reason: unknown) {
    super("no token for the request");
  }
}

export function refusalCode(body_text: string): string | null {
  try {
    const body: unknown = JSON.parse(body_text);
    if (typeof body === "object" && body !== null && !Array.isArray(body)) {
      const code = (body as Record<string, unknown>).error;
      return typeof code === "string" ? code : null;
    }
  } catch {
    // Not JSON: no code.
  }
  return null;
}

export async function apiErrorFrom(response: Response, path: string): Promise<ApiError> {
  const body_text = await response.text().catch(() => "");
  return new ApiError(response.status, path, refusalCode(body_text));
}

// A request that got no answer, or no whole answer, within its bound (see time-limits.ts).
export class TimeoutError extends Error {
  override readonly name = "TimeoutError";
  constructor(
    readonly path: string,
    readonly bound_ms: number,
  ) {
    super(`${path}: no answer in ${bound_ms} ms`);
  }
}

// The service could not be reached: the network failed (fetch's TypeError) or the answer did not come in time.
export const isUnreachable = (failure: unknown): boolean => failure instanceof TypeError || failure instanceof TimeoutError;

// The service no longer takes the student's sign-in: no token could be had, or it answered 401.
export const isSignInLost = (failure: unknown): boolean =>
  failure instanceof SignInError || (failure instanceof ApiError && failure.status === 401);
