// The Your AI landing page inside the lecture review. The Your AI screen replaces this module's default export.
import type { ApiClient } from "../../api/client";
import type { Platform } from "../../platform/bridge";
import type { ReviewRequest } from "../screen-props";
import { Placeholder } from "./placeholder";

export interface YourAiProps {
  platform: Platform;
  api: ApiClient;
  mcpUrl: string;
  accountKey: number;
  request: ReviewRequest;
}

export default function YourAi(_: YourAiProps) {
  return <Placeholder title="Your AI" />;
}
