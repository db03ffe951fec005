import { useEffect, useMemo } from "react";
import type { ApiClient } from "@tarvik/api/client";
import type { Clock } from "../shared/logic/clock";
import type { Platform } from "../platform/bridge";
import { YourAiModel } from "../your-ai/your-ai-model";
import { ReviewModel, type OpenRequest } from "./review-model";

interface AccountModels {
  accountKey: number;
  review: ReviewModel;
  yourAi: YourAiModel;
  // Opens the requested lecture unless this very request is already open.
  show(request: OpenRequest, token: object): void;
}

// The review's models live per account and outlast the screen, so a chat keeps going while the student looks
// elsewhere; a new account (after a sign-out) gets new ones.
const byClient = new WeakMap<ApiClient, AccountModels>();

export interface ReviewModelInputs {
  api: ApiClient;
  platform: Platform;
  clock: Clock;
  accountKey: number;
  mcpUrl: string;
  changed(setting: string, value: unknown): void;
  tap(action: string): void;
  lectureUnavailable(reason: string, status: number | null): void;
}

export function useReviewModels(inputs: ReviewModelInputs): AccountModels {
  const { api, platform, clock, accountKey, mcpUrl, changed, tap, lectureUnavailable } = inputs;
  return useMemo(() => {
    const known = byClient.get(api);
    if (known && known.accountKey === accountKey) return known;
    const review = new ReviewModel({ api, clock });
    review.store.subscribe((state, before) => {
      if (state.status === "unavailable" && before.status !== "unavailable" && state.failure) lectureUnavailable(state.failure.reason, state.failure.status);
    });
    let opened: object | null = null;
    const models: AccountModels = {
      accountKey,
      review,
      yourAi: new YourAiModel({ api, platform, mcpUrl, changed, tap }),
      show(request, token) {
        if (opened === token) return;
        opened = token;
        review.open(request);
      },
    };
    byClient.set(api, models);
    return models;
  }, [api, platform, clock, accountKey, mcpUrl, changed, tap, lectureUnavailable]);
}

// Runs `action` on every window focus and every return of the network.
export function useWhenBack(action: () => void) {
  useEffect(() => {
    window.addEventListener("focus", action);
    window.addEventListener("online", action);
    return () => {
      window.removeEventListener("focus", action);
      window.removeEventListener("online", action);
    };
  }, [action]);
}
