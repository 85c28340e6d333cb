// The GPU device of one search: set-up with its failures (all of which send the search to the
// CPU) and the device's health, recorded once and raised at every later use.

/** WebGPU cannot be used here; the search falls back to the CPU with this message as reason. */
export class WebGpuUnavailableError extends Error {
  override name = "WebGpuUnavailableError";
}

export const DEVICE_MESSAGES = {
  noWebGpu: "This browser does not expose WebGPU.",
  noAdapter: "No WebGPU adapter is available.",
  initialize: "WebGPU could not initialize: ",
  lost: "GPU device lost: ",
} as const;

export interface GpuDevice {
  device: GPUDevice;
  adapterName: string;
  /** Raises the recorded loss or uncaught error, if any. */
  checkHealth(): void;
  destroy(): void;
}

function adapterName(adapter: GPUAdapter): string {
  const info = adapter.info as GPUAdapterInfo & { device?: string };
  return (
    info.description || info.device || info.architecture || "WebGPU adapter"
  );
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

async function requestAdapter(gpu: GPU): Promise<GPUAdapter> {
  const adapter =
    (await gpu.requestAdapter({ powerPreference: "high-performance" })) ??
    (await gpu.requestAdapter());
  if (!adapter) throw new Error(DEVICE_MESSAGES.noAdapter);
  return adapter;
}

/** A device on the best adapter, watched for loss and uncaught errors. */
export async function requestGpuDevice(
  gpu: GPU | undefined = (globalThis.navigator as Navigator | undefined)?.gpu,
): Promise<GpuDevice> {
  if (!gpu) throw new WebGpuUnavailableError(DEVICE_MESSAGES.noWebGpu);
  let adapter: GPUAdapter;
  let device: GPUDevice;
  try {
    adapter = await requestAdapter(gpu);
    device = await adapter.requestDevice();
  } catch (error) {
    throw new WebGpuUnavailableError(
      DEVICE_MESSAGES.initialize + messageOf(error),
    );
  }
  let recorded: string | null = null;
  let destroyed = false;
  void device.lost.then((info) => {
    if (!destroyed)
      recorded ??= DEVICE_MESSAGES.lost + (info.message || info.reason);
  });
  device.addEventListener("uncapturederror", (event) => {
    recorded ??= (event as GPUUncapturedErrorEvent).error.message;
  });
  return {
    device,
    adapterName: adapterName(adapter),
    checkHealth() {
      if (recorded !== null) throw new Error(recorded);
    },
    destroy() {
      destroyed = true;
      device.destroy();
    },
  };
}
